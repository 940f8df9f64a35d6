/*
 * Blanks and scrolls cells stored as a character byte, then an attribute byte.
 */
#include "video.h"

#include <cstring>

namespace pc {

Video::Video() { fill(0x07); }

void Video::fill(uint8_t attribute) {
  for (int i = 0; i < COLS * ROWS; ++i) {
    mem[i * 2] = ' ';
    mem[i * 2 + 1] = attribute;
  }
}

void Video::scroll_up(uint8_t attribute) {
  // Moves 24 * 160 = 3840 bytes; the ranges overlap, hence memmove.
  std::memmove(mem, mem + COLS * 2, (ROWS - 1) * COLS * 2);
  for (int c = 0; c < COLS; ++c) {
    ch(c, ROWS - 1) = ' ';
    this->attr(c, ROWS - 1) = attribute;
  }
}

}  // namespace pc
