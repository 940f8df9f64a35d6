// Text video memory of the 80 x 25 colour text mode, and the hardware cursor.
#pragma once

#include <cstdint>

namespace pc {

constexpr int COLS = 80;
constexpr int ROWS = 25;
constexpr int VIDEO_BYTES = COLS * ROWS * 2;

struct Video {
  uint8_t mem[VIDEO_BYTES];
  int col = 0, row = 0;          // hardware cursor, always on the screen
  uint8_t cursor_start = 0x06;   // cursor shape as the BIOS keeps it;
  uint8_t cursor_end = 0x07;     // bit 5 of the start line hides it

  Video();
  uint8_t& ch(int c, int r) { return mem[(r * COLS + c) * 2]; }
  uint8_t& attr(int c, int r) { return mem[(r * COLS + c) * 2 + 1]; }
  uint8_t ch(int c, int r) const { return mem[(r * COLS + c) * 2]; }
  uint8_t attr(int c, int r) const { return mem[(r * COLS + c) * 2 + 1]; }
  bool cursor_visible() const { return (cursor_start & 0x20) == 0; }
  void fill(uint8_t attribute);            // blanks everywhere
  void scroll_up(uint8_t attribute);       // rows 1..24 up, blank row 24
};

}  // namespace pc
