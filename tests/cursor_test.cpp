// locate, nocursor and yescursor over the BIOS cursor services.
#include <gtest/gtest.h>

#include "pc.h"
#include "script_host.h"
#include "velkapp.h"

namespace {

pc::Video& video() { return pc::machine().video; }

void shape(uint8_t start, uint8_t end) {
  video().cursor_start = start;
  video().cursor_end = end;
}

TEST(Cursor, LocateThenMarkerDrawsAtColumnRowAndLeavesCursorBehind) {
  pc::ScriptHost host;
  velkapp::locate(28, 17);
  EXPECT_EQ(video().col, 28);
  EXPECT_EQ(video().row, 17);
  pc::printf("%c", 254);
  EXPECT_EQ(video().ch(28, 17), 254);
  EXPECT_EQ(video().col, 29);
  EXPECT_EQ(video().row, 17);
}

TEST(Cursor, HiddenTwiceStaysHiddenAndComesBackWithItsShape) {
  pc::ScriptHost host;
  shape(0x0B, 0x0C);
  velkapp::nocursor();
  EXPECT_FALSE(video().cursor_visible());
  EXPECT_EQ(video().cursor_start, 0x2B);
  EXPECT_EQ(video().cursor_end, 0x0C);
  velkapp::nocursor();
  EXPECT_FALSE(video().cursor_visible());
  EXPECT_EQ(video().cursor_start, 0x2B);
  velkapp::yescursor();
  EXPECT_TRUE(video().cursor_visible());
  EXPECT_EQ(video().cursor_start, 0x0B);
  EXPECT_EQ(video().cursor_end, 0x0C);
}

// Each wrapper touches only bits 5 to 7 of the start line, never the end line.
TEST(Cursor, HidingSetsBitFiveShowingClearsBitsFiveToSeven) {
  struct Case {
    uint8_t start, hidden, shown;
  };
  // start line before, after nocursor, after yescursor (each from the same shape)
  const Case cases[] = {
      {0x06, 0x26, 0x06},  // a visible cursor: showing it changes nothing
      {0xE6, 0xE6, 0x06},
      {0x4B, 0x6B, 0x0B},
  };
  for (const Case& c : cases) {
    pc::ScriptHost host;
    SCOPED_TRACE(testing::Message() << "start line " << std::hex << int{c.start});
    shape(c.start, 0x07);
    velkapp::nocursor();
    EXPECT_EQ(video().cursor_start, c.hidden);
    EXPECT_EQ(video().cursor_end, 0x07);
    shape(c.start, 0x07);
    velkapp::yescursor();
    EXPECT_EQ(video().cursor_start, c.shown);
    EXPECT_EQ(video().cursor_end, 0x07);
  }
}

TEST(Cursor, HidingAndShowingNeitherMoveTheCursorNorChangeTheColour) {
  pc::ScriptHost host;
  pc::printf("%c[1;32m", 27);
  velkapp::locate(40, 12);
  velkapp::nocursor();
  velkapp::yescursor();
  EXPECT_EQ(video().col, 40);
  EXPECT_EQ(video().row, 12);
  EXPECT_EQ(pc::machine().console.colour(), 0x0A);
}

}  // namespace
