// Filling a form in a real terminal as a person does: wait until a prompt
// has been revealed, type the answer, and afterwards read the application
// file back field by field.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "tmux_session.h"

namespace e2e {

constexpr char WHITE[] = "255;255;255";  // 1;37, a prompt fully revealed
constexpr char LIT[] = "85;255;85";      // 0Ah, the selected menu marker
constexpr char DIM[] = "85;85;85";       // 08h, the other two
constexpr int MARKER_COL = 28;

// The number of cells a UTF-8 text takes (every glyph one cell).
inline int cells(const std::string& s) {
  int n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// The prompt stands alone on the cursor's row, in white, with the cursor
// right behind it: the reveal has finished and the editor waits for keys.
inline bool prompt_ready(const TmuxSession& t, const std::string& prompt) {
  return eventually([&] {
    auto [col, row] = t.cursor();
    if (col != cells(prompt) || t.row(row) != trim(prompt)) return false;
    return foreground_at(t.screen_with_colours(), row, 0) == WHITE;
  });
}

inline bool cursor_shown(const TmuxSession& t) {
  return trim(t.tmux("display-message -p -t 0 '#{cursor_flag}'")) == "1";
}

// The menu has faded in with the marker of `row` (16..18) lit and the other two dim.
inline bool menu_shows_selection(const TmuxSession& t, int row) {
  return eventually([&] {
    std::string s = t.screen_with_colours();
    for (int r = 16; r <= 18; ++r)
      if (foreground_at(s, r, MARKER_COL) != (r == row ? LIT : DIM)) return false;
    return true;
  });
}

// Bytes as they read in a failing check: printable ASCII as itself, a run
// of zero bytes as <N x 00>, any other byte as <hex>.
inline std::string escaped(const std::string& s) {
  std::string out;
  char buf[24];
  for (size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b == 0) {
      size_t n = s.find_first_not_of('\0', i);
      n = (n == std::string::npos ? s.size() : n) - i;
      std::snprintf(buf, sizeof buf, "<%zu x 00>", n);
      out += buf;
      i += n;
      continue;
    }
    if (b >= 32 && b < 127 && b != '<') {
      out += s[i];
    } else {
      std::snprintf(buf, sizeof buf, "<%02x>", b);
      out += buf;
    }
    ++i;
  }
  return out;
}

// The field at offset holds `text` and zero bytes to its width.
inline void expect_field(const std::string& file, size_t offset, size_t width, std::string text,
                         const std::string& what) {
  ASSERT_LE(text.size(), width) << what;
  text.resize(width, '\0');
  ASSERT_GE(file.size(), offset + width) << what;
  EXPECT_EQ(escaped(file.substr(offset, width)), escaped(text)) << what << " at offset " << offset;
}

// The application file on disk once the form has closed it: the menu is back.
inline std::string file_bytes(const TmuxSession& t, const std::string& name) {
  return read_file(t.dir() / name).value_or("");
}

// Leaves the menu with Esc and the end screen with a key: the program ends
// and the terminal is the shell's again.
inline void leave_program(const TmuxSession& t) {
  t.keys({"Escape"});
  ASSERT_TRUE(t.wait_for_text("Press Any Key To Continue")) << t.screen();
  t.keys({"Space"});
  ASSERT_TRUE(t.wait_until_finished()) << t.screen();
  EXPECT_EQ(t.status(), 0);
  EXPECT_EQ(t.file("stderr"), "");
  t.expect_terminal_given_back();
}

}  // namespace e2e
