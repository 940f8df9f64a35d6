// Readable dumps of video memory for test output.
#pragma once

#include <string>

#include "machine.h"

namespace testing_support {

// The characters of one row, 0 shown as a space.
inline std::string row_text(const pc::Video& v, int row, int from = 0, int to = pc::COLS - 1) {
  std::string s;
  for (int c = from; c <= to; ++c) {
    unsigned char ch = v.ch(c, row);
    s += ch == 0 ? ' ' : static_cast<char>(ch);
  }
  return s;
}

// The attributes of one row as hex digits pairs, e.g. "0F0F07".
inline std::string row_attrs(const pc::Video& v, int row, int from = 0, int to = pc::COLS - 1) {
  static const char* hex = "0123456789ABCDEF";
  std::string s;
  for (int c = from; c <= to; ++c) {
    s += hex[v.attr(c, row) >> 4];
    s += hex[v.attr(c, row) & 15];
  }
  return s;
}

}  // namespace testing_support
