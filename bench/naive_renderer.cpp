/*
 * Turns a frame into one string of escape sequences and UTF-8 text that redraws the whole screen.
 * Nothing is kept between calls, so the output depends on the frame and the mode alone, and it is
 * appended to whatever the caller's string already holds.
 */
#include "naive_renderer.h"

#include <cstdio>

#include "colour.h"
#include "cp437.h"

namespace bench {
namespace {

void sgr(std::string& out, pc::term::Rgb8 fg, pc::term::Rgb8 bg, pc::term::ColourMode mode) {
  char buf[64];
  int n;
  if (mode == pc::term::ColourMode::truecolor)
    n = std::snprintf(buf, sizeof buf, "\x1b[38;2;%d;%d;%d;48;2;%d;%d;%dm", fg.r, fg.g, fg.b, bg.r,
                      bg.g, bg.b);
  else
    n = std::snprintf(buf, sizeof buf, "\x1b[38;5;%d;48;5;%dm", pc::term::nearest_xterm256(fg),
                      pc::term::nearest_xterm256(bg));
  out.append(buf, static_cast<size_t>(n));
}

}  // namespace

// Home, then every cell, with a colour sequence wherever the colour changes.
void naive_render(const pc::term::Frame& f, pc::term::ColourMode mode, std::string& out) {
  out += "\x1b[H";
  bool have = false;
  pc::term::Rgb8 cur_fg{}, cur_bg{};
  for (int row = 0; row < pc::ROWS; ++row) {
    char pos[16];
    // Each row is addressed outright, so nothing depends on the terminal wrapping after the last
    // column.
    out.append(pos, static_cast<size_t>(std::snprintf(pos, sizeof pos, "\x1b[%dH", row + 1)));
    for (int col = 0; col < pc::COLS; ++col) {
      int i = (row * pc::COLS + col) * 2;
      uint8_t ch = f.cells[i], attr = f.cells[i + 1];
      // The low four bits pick the foreground and bits 4 to 6 the background; bit 7 is dropped, so
      // 0x9F gives 15 on 1.
      pc::term::Rgb8 fg = f.colour[attr & 15], bg = f.colour[(attr >> 4) & 7];
      // Without have, a first cell that matches the initial cur_fg and cur_bg would get no
      // sequence.
      if (!have || !(fg == cur_fg) || !(bg == cur_bg)) {
        sgr(out, fg, bg, mode);
        cur_fg = fg;
        cur_bg = bg;
        have = true;
      }
      char32_t u = (ch == 0 || ch == 255) ? U' ' : pc::cp437_to_unicode(ch);
      char utf8[4];
      out.append(utf8, pc::utf8_encode(u, utf8));
    }
  }
  char pos[32];
  out.append(pos, static_cast<size_t>(std::snprintf(pos, sizeof pos, "\x1b[%d;%dH%s", f.cursor_row + 1,
                                                     f.cursor_col + 1,
                                                     f.cursor_visible ? "\x1b[?25h" : "\x1b[?25l")));
}

}  // namespace bench
