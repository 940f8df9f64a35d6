#define NCURSES_WIDECHAR 1
#include "curses_renderer.h"

#include <ncursesw/curses.h>
#include <sys/mman.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "colour.h"
#include "cp437.h"

namespace bench {

CursesRenderer::CursesRenderer() {
  std::setlocale(LC_ALL, "C.UTF-8");
  setenv("TERM", "xterm-256color", 1);
  setenv("LINES", "25", 1);
  setenv("COLUMNS", "80", 1);
  fd_ = memfd_create("curses-out", 0);
  FILE* out = fdopen(fd_, "w");
  FILE* in = std::fopen("/dev/null", "r");
  file_ = out;
  SCREEN* s = newterm("xterm-256color", out, in);
  screen_ = s;
  set_term(s);
  start_color();
  // Pair 0 as the terminal's own colours: the reset ncurses sends after
  // every update is then the shortest it can be.
  use_default_colors();
  curs_set(0);
  refresh();
  std::fflush(out);
  written_ = lseek(fd_, 0, SEEK_END);
}

CursesRenderer::~CursesRenderer() {
  endwin();
  delscreen(static_cast<SCREEN*>(screen_));
  std::fclose(static_cast<FILE*>(file_));
}

size_t CursesRenderer::render(const pc::term::Frame& f) {
  for (int row = 0; row < pc::ROWS; ++row) {
    for (int col = 0; col < pc::COLS; ++col) {
      int i = (row * pc::COLS + col) * 2;
      uint8_t ch = f.cells[i], attr = f.cells[i + 1];
      int fg = pc::term::nearest_xterm256(f.colour[attr & 15]);
      int bg = pc::term::nearest_xterm256(f.colour[(attr >> 4) & 7]);
      int pair = alloc_pair(fg, bg);
      char32_t u = (ch == 0 || ch == 255) ? U' ' : pc::cp437_to_unicode(ch);
      wchar_t wc[2] = {static_cast<wchar_t>(u), 0};
      cchar_t cc;
      setcchar(&cc, wc, A_NORMAL, static_cast<short>(pair), nullptr);
      mvadd_wch(row, col, &cc);
    }
  }
  // A hidden cursor may stay wherever the update leaves it (leaveok), as
  // ours does; otherwise ncurses would move it back to the window's cursor,
  // the last cell drawn, after every update.
  if (f.cursor_visible) {
    leaveok(stdscr, FALSE);
    curs_set(1);
    move(f.cursor_row, f.cursor_col);
  } else {
    leaveok(stdscr, TRUE);
    curs_set(0);
  }
  refresh();
  std::fflush(static_cast<FILE*>(file_));
  long now = lseek(fd_, 0, SEEK_END);
  size_t bytes = static_cast<size_t>(now - written_);
  written_ = now;
  return bytes;
}

}  // namespace bench
