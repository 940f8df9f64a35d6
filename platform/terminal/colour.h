// Colours as a terminal can show them: 24-bit, the 256 xterm colours or the
// 16 ANSI colours, and which of the three a terminal speaks.
#pragma once

#include <cstdint>

namespace pc::term {

enum class ColourMode { truecolor, xterm256, ansi16 };

struct Rgb8 {
  uint8_t r, g, b;
  bool operator==(const Rgb8&) const = default;
};

// A 6-bit DAC level (0..63) as an 8-bit one, rounded: 21 -> 85, 42 -> 170.
constexpr uint8_t dac_level_to_8bit(uint8_t v) {
  return static_cast<uint8_t>((v * 255 + 31) / 63);
}

// The nearest of xterm colours 16..255 (the 6x6x6 cube and the grey ramp) by
// squared distance. 0..15 are never chosen: terminals let users repaint them.
int nearest_xterm256(Rgb8 c);
// What xterm shows for colours 16..255 (0..15: the ansi16 reference below).
Rgb8 xterm256_rgb(int index);

// The nearest of the 16 ANSI colours (0..7 normal, 8..15 bright), measured
// against the VGA text palette: that is what the Linux console and most
// 16-colour terminals paint for them, and it maps every colour of the PC's
// default palette onto its own ANSI colour (PC brown onto ANSI 3).
int nearest_ansi16(Rgb8 c);
Rgb8 ansi16_rgb(int index);

// What the terminal speaks, from COLORTERM and TERM (either may be null).
ColourMode detect_colour_mode(const char* term, const char* colorterm);
// The same, from this process's environment.
ColourMode colour_mode_from_environment();

}  // namespace pc::term
