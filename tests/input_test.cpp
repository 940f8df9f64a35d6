// The field editor: the bytes it leaves in the caller's buffer, and the
// screen where the echoes matter.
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

constexpr char SENTINEL = '\xEE';  // no script types it

// A buffer of max + 2 bytes, all sentinel, edited by input; the byte after
// index max must survive every run.
struct Field {
  std::string buf;
  char result;
  Field(short max, const std::string& keys, int col = 0, int row = 0) {
    pc::ScriptHost host;
    host.text(keys);
    buf.assign(static_cast<size_t>(max) + 2, SENTINEL);
    video().col = col;
    video().row = row;
    result = velkapp::input(buf.data(), max);
    EXPECT_TRUE(host.exhausted()) << "keys left over";
  }
  std::string through_max() const { return buf.substr(0, buf.size() - 1); }
};

struct Case {
  const char* what;
  std::string keys;
  std::string field;  // indices 0..max: the field and the byte behind it
  char result;
};

// Every case edits a field of 5 bytes; "\xEE" at index 5 means untouched.
const std::vector<Case> cases = {
    {"Enter at once", ENTER, "\0\0\0\0\0\xEE"s, 13},
    {"Esc at once leaves index max alone", ESC, "\0\0\0\0\0\xEE"s, 3},
    {"Backspace leaves a space", "abc" + BS + ESC, "ab \0\0\xEE"s, 3},
    {"Enter after Backspace stores its 0 over the space", "abc" + BS + ENTER, "ab\0\0\0\xEE"s, 13},
    {"Enter in the middle keeps the bytes after it",
     "hello" + HOME + RIGHT + RIGHT + ENTER, "he\0lo\xEE"s, 13},
    {"Right past the end leaves 0 gaps", "ab" + RIGHT + RIGHT + "c" + ESC, "ab\0\0c\xEE"s, 3},
    {"Typing past max is dropped, Enter writes index max", "abcdefg" + ENTER, "abcde\0"s, 13},
    {"Left and Backspace refused at index 0", LEFT + BS + "a" + ESC, "a\0\0\0\0\xEE"s, 3},
    {"Right and letters refused at max", "abcde" + RIGHT + "x" + ESC, "abcde\xEE"s, 3},
    {"Left then type overwrites", "abc" + LEFT + "X" + ESC, "abX\0\0\xEE"s, 3},
    {"Home then type overwrites from index 0", "hello" + HOME + "J" + ESC, "Jello\xEE"s, 3},
    {"Up stores H, Down stores P", UP + DOWN + ENTER, "HP\0\0\0\xEE"s, 13},
    {"other scan codes are typed: F1 is ';', Del is 'S'",
     ext(pc::scan::F1) + ext(pc::scan::DEL) + ESC, ";S\0\0\0\xEE"s, 3},
    {"Ctrl+C is stored as 3", "\x03" + ESC, "\x03\0\0\0\0\xEE"s, 3},
    {"bytes from 128 up are stored", "\x82\xFF" + ESC, "\x82\xFF\0\0\0\xEE"s, 3},
    {"End stops at the first 0 gap", "ab" + RIGHT + RIGHT + "c" + END + "X" + ESC,
     "abX\0c\xEE"s, 3},
    {"End runs through 127", "a\x7f" "b" + HOME + END + "X" + ESC, "a\x7f" "bX\0\xEE"s, 3},
    {"End stops at a byte from 128 up", "abc\x82" "e" + HOME + END + "X" + ESC, "abcXe\xEE"s, 3},
    {"End stops at a control byte", "a\x03" "b" + HOME + END + "X" + ESC, "aXb\0\0\xEE"s, 3},
    {"End on a full field goes to max", "abcde" + HOME + END + "x" + ENTER, "abcde\0"s, 13},
};

TEST(Input, KeyScriptsLeaveTheseBytes) {
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Field f(5, k.keys);
    EXPECT_EQ(f.through_max(), k.field);
    EXPECT_EQ(f.buf.back(), SENTINEL) << "stored past index max";
    EXPECT_EQ(f.result, k.result);
  }
}

TEST(Input, StartsFromAnEmptyFieldWhateverTheBufferHeld) {
  pc::ScriptHost host;
  host.text(ESC);
  char buf[6] = {'o', 'l', 'd', '!', '!', '?'};
  velkapp::input(buf, 5);
  EXPECT_EQ(std::string(buf, 6), "\0\0\0\0\0?"s);
}

TEST(Input, WidestFieldTakes127Bytes) {
  std::string keys(130, 'q');
  Field f(127, keys + HOME + END + ENTER);
  EXPECT_EQ(f.through_max(), std::string(127, 'q') + '\0');
}

TEST(InputScreen, EnterAtOnceOnlyResetsTheColour) {
  pc::ScriptHost host;
  host.text(ENTER);
  pc::printf("%c[1;37mName: ", 27);
  std::string before(reinterpret_cast<const char*>(pc::video()), pc::VIDEO_BYTES);
  char buf[13];
  velkapp::input(buf, 12);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(pc::video()), pc::VIDEO_BYTES), before);
  EXPECT_EQ(video().col, 6);
  EXPECT_EQ(pc::machine().console.colour(), 0x07);
}

TEST(InputScreen, BackspaceShowsABlankAndStaysOnIt) {
  pc::ScriptHost host;
  host.text("abc" + BS + ESC);
  pc::printf("%c[1;37m> ", 27);
  char buf[11];
  velkapp::input(buf, 10);
  EXPECT_EQ(row_text(video(), 0, 0, 5), "> ab  ");
  EXPECT_EQ(row_attrs(video(), 0, 0, 4), "0F0F070707");  // the answer in the default colour
  EXPECT_EQ(video().col, 4);
}

TEST(InputScreen, RightEchoesWhatItMovesOver) {
  pc::ScriptHost host;
  // Over typed text it re-prints the byte; over a 0 it prints a blank cell.
  host.text("ab" + HOME + RIGHT + RIGHT + RIGHT + RIGHT + "c" + END + ESC);
  pc::printf("..........");
  video().col = 0;
  char buf[11];
  velkapp::input(buf, 10);
  EXPECT_EQ(video().ch(2, 0), 0);
  EXPECT_EQ(video().ch(3, 0), 0);
  EXPECT_EQ(row_text(video(), 0, 0, 6), "ab  c..");
  EXPECT_EQ(video().col, 2);  // End: on the first 0 byte
}

TEST(InputScreen, EchoesControlBytesAsOneCellEach) {
  pc::ScriptHost host;
  host.text("\x01\x03\x07\x09x" + ESC);
  char buf[11];
  velkapp::input(buf, 10);
  EXPECT_EQ(std::string(buf, 5), "\x01\x03\x07\x09x");
  EXPECT_EQ(video().ch(0, 0), 1);
  EXPECT_EQ(video().ch(3, 0), 9);
  EXPECT_EQ(video().ch(4, 0), 'x');
  EXPECT_EQ(video().col, 5);
}

// A field that starts in column 75 wraps after five bytes. Once the cursor is
// in column 0 of the next row, the echoes can no longer go back, so screen and
// buffer part.
TEST(InputScreen, BackspaceAtColumnZeroOfAWrappedField) {
  Field f(10, "abcde" + BS + "X" + ESC, 75, 3);
  EXPECT_EQ(f.buf.substr(0, 10), "abcdX\0\0\0\0\0"s);
  EXPECT_EQ(row_text(video(), 3, 75, 79), "abcde");  // e is never erased
  EXPECT_EQ(row_text(video(), 4, 0, 1), "X ");       // the blank went to column 0, X over it
  EXPECT_EQ(video().col, 1);
  EXPECT_EQ(video().row, 4);
}

TEST(InputScreen, HomeFromAWrappedRowStopsAtItsFirstColumn) {
  Field f(10, "abcdefg" + HOME + "Z" + ESC, 75, 3);
  EXPECT_EQ(f.buf.substr(0, 10), "Zbcdefg\0\0\0"s);
  EXPECT_EQ(row_text(video(), 3, 75, 79), "abcde");
  EXPECT_EQ(row_text(video(), 4, 0, 2), "Zg ");
  EXPECT_EQ(video().col, 1);
}

TEST(InputScreen, EndFromAWrappedRowReprintsTheRunThere) {
  Field f(10, "abcdefg" + END + ESC, 75, 3);
  EXPECT_EQ(row_text(video(), 3, 75, 79), "abcde");
  // Seven backspaces stop at column 0 of row 4; the re-echo of all seven
  // bytes starts there.
  EXPECT_EQ(row_text(video(), 4, 0, 7), "abcdefg ");
  EXPECT_EQ(video().col, 7);
  EXPECT_EQ(video().row, 4);
}

}  // namespace
