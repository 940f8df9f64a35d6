// Code page 437: the PC's character set, to and from Unicode.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

// The glyph of a byte. 1..31 and 127 are the PC's pictures (1 a smiling
// face, 127 a house); 0 is U+0000, 255 the no-break space.
char32_t cp437_to_unicode(uint8_t byte);

// The byte whose glyph is cp, or -1. ASCII maps to itself, 0..127 included.
int unicode_to_cp437(char32_t cp);

// Writes cp as UTF-8 into out (at least 4 bytes); returns the length.
size_t utf8_encode(char32_t cp, char* out);

}  // namespace pc
