// The program as a person sees it in a terminal: the menu, its keys, the end
// screen, and the terminal given back with the last key still waiting.
#include <gtest/gtest.h>

#include <string>

#include "tmux_session.h"

namespace {

using e2e::TmuxSession;

constexpr char LIT[] = "85;255;85";  // bright green, 0Ah through the default palette
constexpr char DIM[] = "85;85;85";   // dark grey, 08h
constexpr int MARKER_COL = 28;

// The menu has faded in with the marker of `row` (16..18) lit and the other two dim.
bool menu_shows_selection(const TmuxSession& t, int row) {
  return e2e::eventually([&] {
    std::string s = t.screen_with_colours();
    for (int r = 16; r <= 18; ++r)
      if (e2e::foreground_at(s, r, MARKER_COL) != (r == row ? LIT : DIM)) return false;
    return true;
  });
}

TEST(Menu, AsAPersonSeesItAndTheWayOut) {
  TmuxSession t("", {"COLORTERM=truecolor"});
  ASSERT_TRUE(t.wait_for_text("So You Are Looking To Join The Team?")) << t.screen();
  std::string s = t.screen();
  EXPECT_NE(s.find("\xe2\x96\xa0 A n s i   A r t i s t"), std::string::npos) << s;  // ■
  EXPECT_NE(s.find("\xe2\x96\xa0  C  o  u  r  i  e  r"), std::string::npos) << s;
  EXPECT_NE(s.find("\xe2\x96\xa0 D i s t r o   S i t e"), std::string::npos) << s;
  ASSERT_TRUE(menu_shows_selection(t, 16)) << t.screen_with_colours();

  t.keys({"Down"});
  ASSERT_TRUE(menu_shows_selection(t, 17));
  t.keys({"Down"});
  ASSERT_TRUE(menu_shows_selection(t, 18));
  t.keys({"Down"});  // wraps to the top
  ASSERT_TRUE(menu_shows_selection(t, 16));
  t.keys({"Up"});  // and back to the bottom
  ASSERT_TRUE(menu_shows_selection(t, 18));
  t.keys({"x"});  // any other key only redraws
  t.keys({"Up"});
  ASSERT_TRUE(menu_shows_selection(t, 17));

  t.keys({"Escape"});
  ASSERT_TRUE(t.wait_for_text("Press Any Key To Continue")) << t.screen();
  EXPECT_FALSE(e2e::fs::exists(t.dir() / "finished")) << "the end screen waits for a key";

  t.keys({"q"});
  ASSERT_TRUE(t.wait_until_finished()) << t.screen();
  EXPECT_EQ(t.status(), 0);
  EXPECT_EQ(t.file("stderr"), "");
  t.expect_terminal_given_back();
  EXPECT_EQ(t.file("left"), "q") << "the key that left the end screen stays for the shell";
}

TEST(Menu, KeysAsOtherTerminalsSendThem) {
  // Keys sent as raw bytes the way other terminals send them: SS3 Down
  // (application cursor mode), rxvt's Shift+Up, an F1, an unknown sequence.
  TmuxSession t("", {"COLORTERM=truecolor"});
  ASSERT_TRUE(t.wait_for_text("So You Are Looking To Join The Team?")) << t.screen();
  ASSERT_TRUE(menu_shows_selection(t, 16));
  t.text("\x1bOB");
  ASSERT_TRUE(menu_shows_selection(t, 17));
  t.text("\x1b[99~\x1bOP\x1b[a");
  ASSERT_TRUE(menu_shows_selection(t, 16));
  t.keys({"Escape"});
  ASSERT_TRUE(t.wait_for_text("Press Any Key To Continue")) << t.screen();
  t.keys({"Enter"});
  ASSERT_TRUE(t.wait_until_finished()) << t.screen();
  t.expect_terminal_given_back();
}

}  // namespace
