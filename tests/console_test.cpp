// The console driver, driven through pc::printf as the program drives it.
#include <gtest/gtest.h>

#include <string>

#include "pc.h"
#include "screen_dump.h"
#include "script_host.h"

using testing_support::row_attrs;
using testing_support::row_text;

namespace {

// Text and escape sequences go in through pc::printf, and the tests then read the resulting cells,
// cursor and colour from the one global machine. Each test creates a pc::ScriptHost before
// printing; the expectations rely on it starting with the cursor at 0, 0 and attribute 07h.
// Columns and rows count from zero in the video state but from one in the escape sequences. An
// attribute byte holds the foreground in bits 0 to 2, bold in bit 3, the background in bits 4 to 6
// and blink in bit 7.
pc::Video& video() { return pc::machine().video; }

// Sets the position directly, without passing through the escape parser or touching the colour.
// The column comes first here, whereas CUP takes the row first.
void at(int col, int row) {
  video().col = col;
  video().row = row;
}

TEST(Console, MarkerDrawLeavesCursorBehindIt) {
  pc::ScriptHost host;
  at(28, 17);
  pc::printf("%c[1;32m%c", 27, 254);
  EXPECT_EQ(video().ch(28, 17), 254);
  EXPECT_EQ(video().attr(28, 17), 0x0A);
  EXPECT_EQ(video().col, 29);
  EXPECT_EQ(video().row, 17);
}

TEST(Console, NulDrawsABlankCellInTheCurrentColour) {
  pc::ScriptHost host;
  pc::printf("%c[1;30m", 27);
  at(52, 13);
  // The zero has to go through %c, since in a %s argument it would end the string. The cell must
  // then hold 0 itself, not a space.
  pc::printf("%c", 0);
  EXPECT_EQ(video().ch(52, 13), 0);
  EXPECT_EQ(video().attr(52, 13), 0x08);
  EXPECT_EQ(video().col, 53);
}

TEST(Console, BackspacesMoveLeftWithoutErasingAndStopAtColumnZero) {
  pc::ScriptHost host;
  // 79 characters fill columns 0 to 78, so the cursor rests on column 79 without wrapping. The
  // leading 'a' would reveal a shifted or overwritten row.
  std::string text(79, 'x');
  text[0] = 'a';
  at(0, 3);
  pc::printf("%s", text.c_str());
  EXPECT_EQ(video().col, 79);
  for (int i = 0; i < 79; ++i) pc::printf("%c", 8);
  EXPECT_EQ(video().col, 0);
  // One backspace more than there are characters: it must not climb to the end of row 2.
  pc::printf("%c", 8);
  EXPECT_EQ(video().col, 0);
  EXPECT_EQ(video().row, 3);
  EXPECT_EQ(row_text(video(), 3, 0, 78), text);
}

TEST(Console, CarriageReturnBeforeLineFeedIsDoubledHarmlessly) {
  pc::ScriptHost host;
  at(10, 5);
  pc::printf("%c%c", 13, 10);  // reaches the console as 13, 13, 10
  EXPECT_EQ(video().col, 0);
  EXPECT_EQ(video().row, 6);
}

TEST(Console, LineFeedOnTheBottomRowScrolls) {
  pc::ScriptHost host;
  at(0, 0);
  pc::printf("top");
  at(0, 24);
  pc::printf("bottom\n");
  EXPECT_EQ(video().row, 24);
  EXPECT_EQ(video().col, 0);
  // Both column bounds of row_text are inclusive, so 0 to 5 covers the six letters.
  EXPECT_EQ(row_text(video(), 23, 0, 5), "bottom");
  EXPECT_EQ(row_text(video(), 24, 0, 5), "      ");
  EXPECT_NE(row_text(video(), 0, 0, 2), "top");
}

TEST(Console, WrapAfterColumn79AndScrollOnTheLastCell) {
  pc::ScriptHost host;
  at(79, 10);
  pc::printf("ab");
  EXPECT_EQ(video().ch(79, 10), 'a');
  EXPECT_EQ(video().ch(0, 11), 'b');
  EXPECT_EQ(video().col, 1);
  at(79, 24);
  pc::printf("z");
  // The wrap happens as soon as column 79 is filled, not when the next character arrives, so 'z'
  // has already scrolled up to row 23.
  EXPECT_EQ(video().ch(79, 23), 'z');
  EXPECT_EQ(video().row, 24);
  EXPECT_EQ(video().col, 0);
}

TEST(Console, TheSixColourSequences) {
  struct Case {
    const char* seq;
    uint8_t attr;
  } cases[] = {{"[0;34m", 0x01}, {"[1;34m", 0x09}, {"[1;37m", 0x0F},
               {"[0m", 0x07},    {"[1;30m", 0x08}, {"[1;32m", 0x0A}};
  pc::ScriptHost host;
  // All cases share one host, so "[0m" also has to clear the bold left by "[1;37m". ANSI blue is 4
  // but PC blue is 1, and bold adds 8, giving 09h.
  for (const Case& c : cases) {
    pc::printf("%c%s", 27, c.seq);
    EXPECT_EQ(pc::machine().console.colour(), c.attr) << c.seq;
  }
  // Bold carries over a sequence that only sets the colour, as in ANSI.SYS.
  pc::printf("%c[1;32m%c[34m", 27, 27);
  EXPECT_EQ(pc::machine().console.colour(), 0x09);
}

TEST(Console, OtherSequencesBehaveLikeADosAnsiDriver) {
  struct Case {
    const char* out;
    int col, row;
    uint8_t attr;
  } cases[] = {
      {"\x1b[5;10H", 9, 4, 0x07},         // CUP
      {"\x1b[H", 0, 0, 0x07},             // CUP home
      {"\x1b[99;999f", 79, 24, 0x07},     // HVP, clamped
      {"\x1b[3;3H\x1b[2A", 2, 0, 0x07},   // CUU, clamped
      {"\x1b[3;3H\x1b[B", 2, 3, 0x07},    // CUD
      {"\x1b[3;3H\x1b[4C", 6, 2, 0x07},   // CUF
      {"\x1b[3;3H\x1b[9D", 0, 2, 0x07},   // CUB, clamped
      {"\x1b[3;3H\x1b[s\x1b[H\x1b[u", 2, 2, 0x07},  // SCP, RCP
      {"\x1b[44;33;1m", 0, 0, 0x1E},      // background, brown + bold = yellow
      {"\x1b[7m", 0, 0, 0x70},            // reverse
      {"\x1b[31;5m", 0, 0, 0x84},         // blink
      {"\x1b[=3h\x1b[?7l", 0, 0, 0x07},   // modes: ignored
      {"\x1b[38;5;200m", 0, 0, 0x87},     // extended colour: 38 and 200 unknown, 5 blinks
  };
  for (const Case& c : cases) {
    // A fresh host for each case keeps the colour and position of one sequence out of the next.
    pc::ScriptHost host;
    pc::printf("%s", c.out);
    const auto& m = pc::machine();
    // Skips the leading ESC so that a failure message starts with readable text.
    std::string name = std::string(c.out + 1);
    EXPECT_EQ(m.console.colour(), c.attr) << name;
    EXPECT_EQ(m.video.col, c.col) << name;
    EXPECT_EQ(m.video.row, c.row) << name;
    // Back in the ground state, the driver has consumed the whole sequence and will draw the next
    // byte as text.
    EXPECT_EQ(m.console.state, pc::Console::State::ground) << name;
  }
}

TEST(Console, EraseInDisplayAndLine) {
  pc::ScriptHost host;
  pc::printf("\x1b[1;1Habcdef\x1b[1;4H\x1b[K");
  EXPECT_EQ(row_text(video(), 0, 0, 5), "abc   ");
  // Blue background is 1 << 4, which with the default foreground 7 makes 17h. Clearing fills with
  // the current colour right to the last cell and homes the cursor, which was on column 3.
  pc::printf("\x1b[44m\x1b[2J");
  EXPECT_EQ(video().col, 0);
  EXPECT_EQ(row_text(video(), 0, 0, 2), "   ");
  EXPECT_EQ(row_attrs(video(), 24, 79, 79), "17");
}

TEST(Console, ControlBytesShowAsGlyphsAndFillOneCell) {
  pc::ScriptHost host;
  for (int b = 1; b < 32; ++b) {
    // Backspace, line feed, carriage return and ESC act instead of drawing. Bell and tab are not
    // exempt: each draws one glyph and moves one column.
    if (b == 8 || b == 10 || b == 13 || b == 27) continue;
    at(5, 5);
    pc::printf("%c", b);
    EXPECT_EQ(video().ch(5, 5), b);
    EXPECT_EQ(video().col, 6) << b;
    EXPECT_EQ(video().row, 5) << b;
  }
}

TEST(Console, BrokenAndRunawaySequencesNeverWedgeTheDriver) {
  pc::ScriptHost host;
  // ESC not followed by "[" shows the ESC glyph, then the byte.
  pc::printf("\x1bQ");
  EXPECT_EQ(video().ch(0, 0), 27);
  EXPECT_EQ(video().ch(1, 0), 'Q');
  // A control byte inside a sequence ends it and acts.
  pc::printf("\x1b[12\rX");
  EXPECT_EQ(video().ch(0, 0), 'X');
  // A runaway sequence is dropped whole; text after it draws.
  std::string runaway = "\x1b[" + std::string(200, '1') + std::string(100, ';');
  // These 302 bytes contain no final letter; the 'm' that ends them comes in the next call, so the
  // parser state must carry over between calls.
  pc::printf("%s", runaway.c_str());
  pc::printf("%cZ", 'm');
  EXPECT_EQ(pc::machine().console.state, pc::Console::State::ground);
  pc::printf("\x1b[1;1HQ");
  EXPECT_EQ(video().ch(0, 0), 'Q');
}

TEST(Console, ClrscrUsesTheStartupAttributeAndKeepsTheColour) {
  pc::ScriptHost host;
  pc::printf("%c[1;32mgreen", 27);
  pc::clrscr();
  EXPECT_EQ(video().col, 0);
  EXPECT_EQ(video().row, 0);
  // The cleared cell has the startup attribute 07h, yet the 'x' printed next is still bright
  // green, 0Ah.
  EXPECT_EQ(row_attrs(video(), 0, 0, 0), "07");
  EXPECT_EQ(row_text(video(), 0, 0, 4), "     ");
  pc::printf("x");
  EXPECT_EQ(video().attr(0, 0), 0x0A);
}

}  // namespace
