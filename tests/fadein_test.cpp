// The prompt reveal on the virtual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc.h"
#include "screen_dump.h"
#include "script_host.h"
#include "velkapp.h"

using testing_support::row_attrs;
using testing_support::row_text;

namespace {

pc::Video& video() { return pc::machine().video; }

// What the screen showed at one present: the prompt's attributes and the cursor.
struct Sample {
  // Two hex digits per cell, so five cells of attribute 01 read 0101010101.
  std::string attrs;
  int col, row;
};

struct Reveal {
  pc::ScriptHost host;
  std::vector<Sample> samples;
  int from_col = 0, row = 0, n = 0;

  // Cursor and hook are set before fadein is called, since it draws from the cursor and the
  // samples are taken inside its waits. The last column is inclusive, hence n - 1; an empty prompt
  // has no such range and records an empty string.
  void run(const char* prompt, int col, int r) {
    from_col = col;
    row = r;
    n = velkapp::size(prompt);
    video().col = col;
    video().row = r;
    host.on_present = [this](const pc::Machine& m) {
      samples.push_back({n ? row_attrs(m.video, row, from_col, from_col + n - 1) : "",
                         m.video.col, m.video.row});
    };
    velkapp::fadein(prompt);
  }
};

std::string repeat(const char* pair, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += pair;
  return s;
}

TEST(Size, CountsBytesBeforeTheNul) {
  EXPECT_EQ(velkapp::size("1 "), 2);
  EXPECT_EQ(velkapp::size(""), 0);
  // The literal holds five characters, but counting ends at the embedded NUL.
  EXPECT_EQ(velkapp::size("ab\0cd"), 2);
}

TEST(Fadein, BrightensNupThroughBlueAndLightBlueToWhite) {
  Reveal r;
  r.run("NUP: ", 0, 7);
  // Three colours but two waits: white is drawn after the second one and fadein returns without a
  // further delay, so no sample shows 0F.
  EXPECT_EQ(r.host.delays, (std::vector<uint64_t>{50, 50}));
  EXPECT_EQ(r.host.clock, 100u);
  ASSERT_EQ(r.samples.size(), 2u);
  // During each wait the prompt shows in the colour just drawn, the cursor
  // backspaced to its first cell.
  EXPECT_EQ(r.samples[0].attrs, repeat("01", 5));
  EXPECT_EQ(r.samples[0].col, 0);
  EXPECT_EQ(r.samples[1].attrs, repeat("09", 5));
  EXPECT_EQ(r.samples[1].col, 0);
  EXPECT_EQ(r.samples[1].row, 7);
  // Six cells are read for a prompt of five; the sixth must still be blank.
  EXPECT_EQ(row_text(video(), 7, 0, 5), "NUP:  ");
  EXPECT_EQ(row_attrs(video(), 7, 0, 4), repeat("0F", 5));
  EXPECT_EQ(video().col, 5);
  EXPECT_EQ(video().row, 7);
  EXPECT_EQ(pc::machine().console.colour(), 0x0F);
}

TEST(Fadein, LongestPromptEndsInColumn50) {
  const char* p = "How much ANSI/VGA/LIT/MODS can you make per month: ";
  // Pins the length the columns below rest on: 51 characters from column 0 fill columns 0 to 50
  // and leave the cursor in 51, short of the row's end, so row 24 does not scroll.
  ASSERT_EQ(velkapp::size(p), 51);
  Reveal r;
  r.run(p, 0, 24);
  ASSERT_EQ(r.samples.size(), 2u);
  EXPECT_EQ(r.samples[0].attrs, repeat("01", 51));
  EXPECT_EQ(r.samples[1].attrs, repeat("09", 51));
  EXPECT_EQ(r.samples[1].col, 0);
  EXPECT_EQ(row_text(video(), 24, 0, 50), p);
  EXPECT_EQ(row_attrs(video(), 24, 0, 50), repeat("0F", 51));
  EXPECT_EQ(video().col, 51);
  EXPECT_EQ(video().row, 24);
}

TEST(Fadein, EmptyPromptOnlyChangesColourAndStillWaits) {
  Reveal r;
  // A raw copy of video memory holds characters and attributes alike, so a change to either in any
  // cell is noticed.
  std::string before(reinterpret_cast<const char*>(pc::video()), pc::VIDEO_BYTES);
  r.run("", 30, 12);
  EXPECT_EQ(r.host.delays, (std::vector<uint64_t>{50, 50}));
  ASSERT_EQ(r.samples.size(), 2u);
  EXPECT_EQ(r.samples[0].col, 30);
  EXPECT_EQ(r.samples[1].col, 30);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(pc::video()), pc::VIDEO_BYTES), before);
  EXPECT_EQ(video().col, 30);
  // No cell can show the colour here, so it is read from the console, where the next output will
  // pick it up.
  EXPECT_EQ(pc::machine().console.colour(), 0x0F);
}

TEST(Fadein, ReadsNoKeys) {
  pc::ScriptHost host;
  host.text("xy");
  velkapp::fadein("Handle: ");
  // Both keys must come back in their order, which fails if a wait inside fadein takes one or
  // flushes the buffer.
  EXPECT_EQ(pc::getch(), 'x');
  EXPECT_EQ(pc::getch(), 'y');
}

}  // namespace
