// Keys typed in a real terminal reach the editors as the PC key codes: each
// answer of one art application exercises some keys, and the file on disk
// shows, byte by byte, what the editors were given.
#include <gtest/gtest.h>

#include <string>

#include "form_run.h"
#include "tmux_session.h"

namespace {

using e2e::TmuxSession;
using e2e::expect_field;
using e2e::prompt_ready;

constexpr char NAME[] = "typ\xc3\xa9.app";  // typé.app; the é reaches the file system as UTF-8

// 80 + 70 + 48 characters and two line breaks: 200 in all.
std::string pasted_comment() {
  std::string a, b, c;
  for (int i = 0; a.size() < 80; ++i) a += static_cast<char>('a' + i % 26);
  for (int i = 0; b.size() < 70; ++i) b += static_cast<char>('0' + i % 10);
  for (int i = 0; c.size() < 48; ++i) c += static_cast<char>('A' + i % 26);
  return a + "\n" + b + "\n" + c;
}

TEST(Typing, KeysReachTheEditorsAsPcKeyCodes) {
  TmuxSession t("", {"COLORTERM=truecolor"});
  ASSERT_TRUE(e2e::menu_shows_selection(t, 16)) << t.screen();
  t.keys({"Enter"});

  ASSERT_TRUE(prompt_ready(t, "Application Output Filename: ")) << t.screen();
  t.text(NAME);
  t.keys({"Enter"});

  ASSERT_TRUE(prompt_ready(t, "Handle: ")) << t.screen();
  EXPECT_EQ(t.row(0), std::string("Application Output Filename: ") + NAME);
  EXPECT_TRUE(e2e::fs::exists(t.dir() / NAME)) << "opened under the name as typed";
  t.text("Ren\xc3\xa9" "e");  // é is 130 in code page 437
  t.keys({"Enter"});

  ASSERT_TRUE(prompt_ready(t, "Real Name: ")) << t.screen();
  t.text("a");
  t.keys({"Up", "Down"});  // scan codes 72 and 80, typed as H and P
  t.text("b");
  t.keys({"Enter"});

  ASSERT_TRUE(prompt_ready(t, "1 ")) << t.screen();
  t.text("abc");
  t.keys({"Left", "Left"});
  t.text("X");
  t.keys({"Right"});
  t.text("Y");
  t.keys({"Right", "Right"});  // past the text: two 0 bytes stay between
  t.text("Z");
  t.keys({"Enter"});

  ASSERT_TRUE(prompt_ready(t, "2 ")) << t.screen();
  t.text("hello");
  t.keys({"Home"});
  t.text("J");
  t.keys({"End"});
  t.text("!");
  t.keys({"Home", "Right", "Right", "Enter"});  // Enter's 0 lands inside the text

  ASSERT_TRUE(prompt_ready(t, "3 ")) << t.screen();
  t.text("abc");
  t.keys({"BSpace", "C-h"});  // DEL and BS, whichever the terminal sends for Backspace
  t.keys({"Escape"});  // Esc stores nothing: both spaces stay

  ASSERT_TRUE(prompt_ready(t, "1 ")) << t.screen();
  // No signal, no flow control, no literal-next, no end of file: all bytes.
  t.text("x");
  t.keys({"C-c", "C-z", "C-\\", "C-s", "C-q", "C-v", "C-d", "Tab"});
  t.text("y");
  t.keys({"Enter"});

  ASSERT_TRUE(prompt_ready(t, "2 ")) << t.screen();
  t.paste("Art Crew Intl\n");  // the pasted line break is Enter

  ASSERT_TRUE(prompt_ready(t, "What do you do? [ANSI/VGA/LIT/MODS]: ")) << t.screen();
  const std::string full = "ANSI and VGA, some LIT, MODS now and then!";
  ASSERT_EQ(full.size(), 42u);
  t.text(full + "+++");  // the three past the field are dropped
  t.keys({"Enter"});

  ASSERT_TRUE(prompt_ready(t, "Years of Experience: ")) << t.screen();
  t.keys({"Enter"});

  ASSERT_TRUE(prompt_ready(t, "How much ANSI/VGA/LIT/MODS can you make per month: ")) << t.screen();
  t.text("f");
  t.keys({"F1", "DC", "PPage"});  // other extended keys type their scan codes 59, 83, 73
  t.keys({"Enter"});

  ASSERT_TRUE(prompt_ready(t, "Board Name: ")) << t.screen();
  t.paste("Board X\n555-1212\n");  // typed ahead across the next prompt's reveal

  ASSERT_TRUE(prompt_ready(t, "NUP: ")) << t.screen();
  // What the editors echoed (the screen has scrolled up one row by now).
  EXPECT_EQ(t.row(1), "Handle: Ren\xc3\xa9" "e");
  EXPECT_EQ(t.row(3), "Real Name: aHPb");
  EXPECT_EQ(t.row(6), "1 aXcY  Z");
  EXPECT_EQ(t.row(7), "2 Jello!");
  EXPECT_EQ(t.row(8), "3 a");
  // 3, 26, 28, 19, 17, 22, 4, 9 as code page 437 glyphs: ♥ → ∟ ‼ ◄ ▬ ♦ ○
  EXPECT_EQ(t.row(11), "1 x\xe2\x99\xa5\xe2\x86\x92\xe2\x88\x9f\xe2\x80\xbc\xe2\x97\x84\xe2\x96\xac\xe2\x99\xa6\xe2\x97\x8by");
  EXPECT_EQ(t.row(18), "How much ANSI/VGA/LIT/MODS can you make per month: f;SI");
  EXPECT_EQ(t.row(22), "Number: 555-1212");
  // Characters of code page 437 arrive as its bytes; one it lacks (€) is dropped alone.
  t.text("s\xc3\xa9" "cret\xe2\x82\xac!\xc3\xbc\xc3\xb1\xc2\xa3\xc2\xbd\xc3\x9f\xe2\x96\x91\xe2\x96\x92\xe2\x96\x93\xe2\x96\x88\xe2\x8c\x82");
  ASSERT_TRUE(e2e::eventually([&] {
    return t.row(24) == "NUP: s\xc3\xa9" "cret!\xc3\xbc\xc3\xb1\xc2\xa3\xc2\xbd\xc3\x9f\xe2\x96\x91\xe2\x96\x92\xe2\x96\x93\xe2\x96\x88\xe2\x8c\x82";
  })) << t.screen();
  t.keys({"Enter"});

  ASSERT_TRUE(prompt_ready(t, "Comments to the Staff: ")) << t.screen();
  EXPECT_EQ(t.cursor().second, 0) << "the comments start on a cleared screen";
  const std::string comment = pasted_comment();
  t.paste(comment);
  t.keys({"Enter"});
  t.text("Thanks");
  // The paste shows as typed: the first line wraps after the prompt.
  ASSERT_TRUE(e2e::eventually([&] { return t.row(4) == "Thanks"; })) << t.screen();
  EXPECT_EQ(t.row(0), "Comments to the Staff: " + comment.substr(0, 57));
  EXPECT_EQ(t.row(1), comment.substr(57, 23));
  EXPECT_EQ(t.row(2), comment.substr(81, 70));
  EXPECT_EQ(t.row(3), comment.substr(152));
  t.keys({"Escape"});

  ASSERT_TRUE(e2e::menu_shows_selection(t, 16)) << t.screen();
  std::string f = e2e::file_bytes(t, NAME);
  ASSERT_EQ(f.size(), 2677u);
  expect_field(f, 0, 16, "Ren\x82" "e", "Handle");
  expect_field(f, 16, 16, "aHPb", "Real Name");
  expect_field(f, 32, 77, std::string("aXcY\0\0Z", 7), "Boards 1: Left, Right");
  expect_field(f, 109, 77, std::string("Je\0lo!", 6), "Boards 2: Home, End");
  expect_field(f, 186, 77, "a  ", "Boards 3: Backspace, Esc");
  expect_field(f, 263, 77, "x\x03\x1a\x1c\x13\x11\x16\x04\ty", "Groups 1: control keys");
  expect_field(f, 340, 77, "Art Crew Intl", "Groups 2: pasted");
  expect_field(f, 417, 42, full, "What do you do: full");
  expect_field(f, 459, 58, "", "Years: empty");
  expect_field(f, 517, 28, "f;SI", "How much: F1, Delete, Page Up");
  expect_field(f, 545, 67, "Board X", "Board Name: pasted");
  expect_field(f, 612, 71, "555-1212", "Number: typed ahead");
  expect_field(f, 683, 74, "s\x82" "cret!\x81\xa4\x9c\xab\xe1\xb0\xb1\xb2\xdb\x7f", "NUP: code page 437");
  std::string block = comment;
  for (size_t i = block.find('\n'); i != std::string::npos; i = block.find('\n', i + 2))
    block.replace(i, 1, "\r\n");
  expect_field(f, 757, 1920, block + "\r\nThanks", "Comments: pasted lines end in CR LF");

  e2e::leave_program(t);
}

}  // namespace
