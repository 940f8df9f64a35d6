// The comment editor: the block it leaves, its Enter at the block's end, and
// the screen where echoes and the block part.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_keys.h"
#include "pc.h"
#include "screen_dump.h"
#include "script_host.h"
#include "velkapp.h"

using namespace std::string_literals;
using namespace testing_support;

namespace {

pc::Video& video() { return pc::machine().video; }

constexpr char SENTINEL = '\xEE';
const char* const PROMPT = "Comments to the Staff: ";

// A block of max bytes plus two sentinel bytes behind it, edited by input2
// after the comment prompt on a cleared screen.
struct Block {
  std::string buf;
  char result;
  Block(short max, const std::string& keys) {
    pc::ScriptHost host;
    host.text(keys);
    buf.assign(static_cast<size_t>(max) + 2, SENTINEL);
    pc::clrscr();
    pc::printf("%s", PROMPT);
    result = velkapp::input2(buf.data(), max);
    EXPECT_TRUE(host.exhausted()) << "keys left over";
  }
  std::string block() const { return buf.substr(0, buf.size() - 2); }
  bool sentinels_intact() const { return buf.substr(buf.size() - 2) == "\xEE\xEE"; }
};

struct Case {
  const char* what;
  std::string keys;
  std::string block;  // the 8 bytes of the block
};

const std::vector<Case> cases = {
    {"Esc at once", ESC, "\0\0\0\0\0\0\0\0"s},
    {"Enter stores CR LF and goes on", "ab" + ENTER + "cd" + ESC, "ab\r\ncd\0\0"s},
    {"Enter, Enter", ENTER + ENTER + ESC, "\r\n\r\n\0\0\0\0"s},
    {"Backspace after Enter turns LF, then CR, into spaces", "ab" + ENTER + BS + BS + ESC,
     "ab  \0\0\0\0"s},
    {"Enter in the middle replaces two bytes", "abcde" + HOME + RIGHT + RIGHT + ENTER + ESC,
     "ab\r\ne\0\0\0"s},
    {"Left after Enter types over the LF", "ab" + ENTER + LEFT + "X" + ESC, "ab\rX\0\0\0\0"s},
    {"Right past the end leaves 0 gaps", "a" + RIGHT + RIGHT + "b" + ESC, "a\0\0b\0\0\0\0"s},
    {"End stops at the first line break", "ab" + ENTER + "cd" + END + "X" + ESC,
     "abX\ncd\0\0"s},
    {"Up stores H, Down stores P", UP + DOWN + ESC, "HP\0\0\0\0\0\0"s},
    {"Ctrl+C and bytes from 128 up are stored", "\x03\x82" + ESC, "\x03\x82\0\0\0\0\0\0"s},
    {"Left and Backspace refused at index 0", LEFT + BS + "a" + ESC, "a\0\0\0\0\0\0\0"s},
    {"letters and Right refused at max", "abcdefghij" + RIGHT + ESC, "abcdefgh"s},
    // Enter with fewer than two bytes left is refused, like any key that
    // cannot act, so the block keeps its limit of max bytes.
    {"Enter with exactly two bytes left still fits", "abcdef" + ENTER + ESC, "abcdef\r\n"s},
    {"Enter with one byte left is refused", "abcdefg" + ENTER + "h" + ESC, "abcdefgh"s},
    {"Enter at max is refused", "abcdefgh" + ENTER + ESC, "abcdefgh"s},
    {"a refused Enter leaves c alone", "abcdefg" + ENTER + LEFT + "X" + ESC, "abcdefX\0"s},
};

TEST(Input2, KeyScriptsLeaveTheseBytes) {
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Block b(8, k.keys);
    EXPECT_EQ(b.block(), k.block);
    EXPECT_TRUE(b.sentinels_intact()) << "stored past the block";
    EXPECT_EQ(b.result, 3);
  }
}

TEST(Input2, RefusedEnterPrintsNothing) {
  Block b(8, "abcdefg" + ENTER + ESC);
  EXPECT_EQ(video().row, 0);
  EXPECT_EQ(video().col, 23 + 7);
}

TEST(Input2, FullBlockEndsOnTheBottomRowWithoutScrolling) {
  std::string keys;
  for (int i = 0; i < 1925; ++i) keys += static_cast<char>('a' + i % 26);
  Block b(1920, keys + RIGHT + ENTER + ESC);
  EXPECT_EQ(b.block(), keys.substr(0, 1920));
  EXPECT_TRUE(b.sentinels_intact());
  EXPECT_EQ(row_text(video(), 0, 0, 22), PROMPT);  // no scroll
  EXPECT_EQ(video().row, 24);
  EXPECT_EQ(video().col, 23);  // 23 + 1920 cells = 24 rows and 23 columns
}

TEST(Input2Screen, EnterMovesToTheStartOfTheNextRow) {
  Block b(1920, "ab" + ENTER + "cd" + ESC);
  EXPECT_EQ(row_text(video(), 0, 0, 25), std::string(PROMPT) + "ab ");
  EXPECT_EQ(row_text(video(), 1, 0, 2), "cd ");
  EXPECT_EQ(row_attrs(video(), 1, 0, 1), "0707");
  EXPECT_EQ(video().col, 2);
  EXPECT_EQ(video().row, 1);
}

TEST(Input2Screen, EnterEnterLeavesTheCursorTwoRowsDown) {
  Block b(1920, ENTER + ENTER + ESC);
  EXPECT_EQ(video().col, 0);
  EXPECT_EQ(video().row, 2);
}

// After Enter the cursor is in column 0: Left and Backspace lower c but the
// console cursor stays, so the next echoes land on the new row.
TEST(Input2Screen, BackspaceAfterEnterBlanksColumnZero) {
  Block b(1920, "ab" + ENTER + "x" + LEFT + BS + ESC);
  EXPECT_EQ(b.block().substr(0, 5), "ab\r x"s);
  EXPECT_EQ(video().ch(0, 1), ' ');  // x erased from the screen, kept in the block
  EXPECT_EQ(video().col, 0);
  EXPECT_EQ(video().row, 1);
}

TEST(Input2Screen, LeftAfterEnterShowsTheNextKeyInColumnZero) {
  Block b(1920, "ab" + ENTER + LEFT + "X" + ESC);
  EXPECT_EQ(row_text(video(), 0, 23, 25), "ab ");
  EXPECT_EQ(row_text(video(), 1, 0, 1), "X ");
  EXPECT_EQ(video().col, 1);
  EXPECT_EQ(video().row, 1);
}

TEST(Input2Screen, HomeFromALowerRowStopsAtItsFirstColumn) {
  Block b(1920, "ab" + ENTER + "cd" + HOME + "Z" + ESC);
  EXPECT_EQ(b.block().substr(0, 7), "Zb\r\ncd\0"s);
  EXPECT_EQ(row_text(video(), 0, 23, 25), "ab ");  // the first line keeps its a on screen
  EXPECT_EQ(row_text(video(), 1, 0, 2), "Zd ");
  EXPECT_EQ(video().col, 1);
}

TEST(Input2Screen, EndFromALowerRowReprintsTheFirstLineThere) {
  Block b(1920, "ab" + ENTER + "cd" + END + ESC);
  EXPECT_EQ(row_text(video(), 1, 0, 2), "ab ");
  EXPECT_EQ(video().col, 2);
  EXPECT_EQ(video().row, 1);
}

// Home from row 1 only gets back to its column 0; Right then re-prints the
// first line there, and over the stored CR LF moves on to the next row.
TEST(Input2Screen, RightOverALineBreakStartsTheNextRow) {
  Block b(1920, "ab" + ENTER + HOME + RIGHT + RIGHT + RIGHT + RIGHT + "X" + ESC);
  EXPECT_EQ(b.block().substr(0, 5), "ab\r\nX"s);
  EXPECT_EQ(row_text(video(), 1, 0, 2), "ab ");
  EXPECT_EQ(video().ch(0, 2), 'X');
  EXPECT_EQ(video().col, 1);
  EXPECT_EQ(video().row, 2);
}

}  // namespace
