// ncurses as the reference screen updater: newterm on an in-memory stream
// with TERM=xterm-256color, fed the same frames in 256 colours.
#pragma once

#include <cstddef>

#include "renderer.h"

namespace bench {

class CursesRenderer {
 public:
  CursesRenderer();
  ~CursesRenderer();
  CursesRenderer(const CursesRenderer&) = delete;
  CursesRenderer& operator=(const CursesRenderer&) = delete;
  // Draws f and returns the bytes ncurses wrote for it.
  size_t render(const pc::term::Frame& f);

 private:
  int fd_ = -1;
  void* file_ = nullptr;    // FILE*
  void* screen_ = nullptr;  // SCREEN*
  long written_ = 0;
};

}  // namespace bench
