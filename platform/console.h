// The console driver: takes the bytes of standard output one by one and
// draws them into text video memory, interpreting ANSI colour and cursor
// sequences the way a DOS ANSI console driver does.
//
// Byte rules:
//   BS (8)   one cell left, erases nothing; nothing in column 0
//   CR (13)  column 0
//   LF (10)  one row down; on row 24 the screen scrolls up instead
//   ESC (27) starts a sequence; ESC followed by anything but "[" shows the
//            ESC glyph and then that byte as usual
//   every other byte, 0 and 1..31 included, is drawn as its code page 437
//   cell in the current colour and moves the cursor on (no bell, no tabs), so
//   an echoed control byte always fills exactly one cell. A byte drawn in
//   column 79 moves the cursor to column 0 of the next row, scrolling on
//   row 24. The row a scroll brings in is blank in the current colour.
//
// Sequences (ESC [ params final): SGR m, CUP H, HVP f, CUU A, CUD B, CUF C,
// CUB D, ED J, EL K, SCP s, RCP u. Mode sets (h, l) and every other final
// byte are consumed and ignored. A sequence broken by a control byte is
// dropped and the byte handled as usual; one longer than MAX_SEQUENCE bytes
// is dropped whole.
#pragma once

#include <cstdint>

namespace pc {

struct Video;

struct Console {
  static constexpr int MAX_PARAMS = 16;
  static constexpr int MAX_SEQUENCE = 64;
  static constexpr int MAX_PARAM_VALUE = 9999;

  // Current colour, kept as SGR sees it.
  uint8_t fg = 7, bg = 0;  // PC colour numbers 0..7
  bool bold = false, blink = false, reverse = false, conceal = false;

  // Parser.
  enum class State : uint8_t { ground, escape, csi } state = State::ground;
  int params[MAX_PARAMS] = {};
  int nparams = 0;
  int seq_len = 0;
  bool private_marker = false;
  int saved_col = 0, saved_row = 0;

  // The attribute byte the current colour draws in.
  uint8_t colour() const;
};

// Feeds one byte of output through the driver.
void console_put(Console& con, Video& video, uint8_t byte);

}  // namespace pc
