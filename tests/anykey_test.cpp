// The any-key marquee on row 13, stepped on the virtual clock.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "pc.h"
#include "screen_dump.h"
#include "script_host.h"
#include "velkapp.h"

using testing_support::row_attrs;
using testing_support::row_text;

namespace {

pc::Video& video() { return pc::machine().video; }

constexpr const char* FRAME_TEXT = "=  Press Any Key To Continue =";  // columns 24..53

// Columns 26..52 that show in light blue.
std::string lit_columns(const pc::Video& v) {
  std::string s;
  for (int c = 26; c <= 52; ++c)
    if (v.attr(c, 13) == 0x09) s += std::to_string(c) + " ";
  return s;
}

// Where the highlight stands after step k (1-based) of the sweep.
int highlight_after_step(int k) {
  int in_cycle = (k - 1) % 50 + 1;
  return in_cycle <= 25 ? 26 + in_cycle : 26 + (51 - in_cycle);
}

// Row 13 as it stands once each step has drawn: a step draws, then waits,
// and the last present at a given virtual time is the one after its drawing.
struct Sweep {
  pc::ScriptHost host;
  std::map<uint64_t, pc::Video> after_step;  // keyed by the step's start time
  Sweep() {
    host.on_present = [this](const pc::Machine& m) { after_step.insert_or_assign(host.clock, m.video); };
  }
  const pc::Video& step(int k) { return after_step.at(static_cast<uint64_t>(15 * (k - 1))); }
};

TEST(AnyKey, KeyAlreadyWaitingGetsTheFrameAndNoStep) {
  pc::ScriptHost host;
  host.key('q');
  velkapp::anykey();
  EXPECT_EQ(row_text(video(), 13, 24, 53), FRAME_TEXT);
  std::string grey;
  for (int c = 26; c <= 52; ++c) grey += "08";
  EXPECT_EQ(row_attrs(video(), 13, 24, 53), "0909" + grey + "09");
  EXPECT_EQ(row_text(video(), 13, 0, 23), std::string(24, ' '));
  EXPECT_EQ(video().col, 54);
  EXPECT_EQ(video().row, 13);
  EXPECT_EQ(pc::machine().console.colour(), 0x09);
  EXPECT_TRUE(host.delays.empty());
  EXPECT_EQ(pc::getch(), 'q');  // never read by the marquee
}

TEST(AnyKey, SweepsForwardAndBackOneLetterEveryFifteenMilliseconds) {
  Sweep s;
  s.host.at(15 * 100 + 7).key(' ');  // pressed inside step 101
  velkapp::anykey();

  // Step 101 finished its wait; step 102 saw the key and drew nothing.
  EXPECT_EQ(s.host.delays, std::vector<uint64_t>(101, 15));
  EXPECT_EQ(s.host.clock, 1515u);
  for (int k = 1; k <= 101; ++k) {
    const pc::Video& v = s.step(k);
    int lit = highlight_after_step(k);
    ASSERT_EQ(lit_columns(v), std::to_string(lit) + " ") << "after step " << k;
    ASSERT_EQ(v.attr(24, 13), 0x09) << k;
    ASSERT_EQ(v.attr(25, 13), 0x09) << k;
    ASSERT_EQ(v.attr(53, 13), 0x09) << k;
    ASSERT_EQ(row_text(v, 13, 24, 53), FRAME_TEXT) << "after step " << k;
  }
  // A full cycle is 50 steps.
  EXPECT_EQ(row_attrs(s.step(7), 13), row_attrs(s.step(57), 13));

  // The end: step 101 is step 1 of the third cycle.
  EXPECT_EQ(lit_columns(video()), "27 ");
  EXPECT_EQ(video().col, 28);
  EXPECT_EQ(pc::machine().console.colour(), 0x09);
  EXPECT_EQ(pc::machine().keyboard.bytes.size(), 1u);
  EXPECT_TRUE(s.host.exhausted());
}

TEST(AnyKey, TurningPointsOfTheSweep) {
  Sweep s;
  s.host.at(15 * 60).key(' ');
  velkapp::anykey();

  const pc::Video& first = s.step(1);
  EXPECT_EQ(first.ch(26, 13), ' ');
  EXPECT_EQ(first.attr(26, 13), 0x08);
  EXPECT_EQ(first.ch(27, 13), 'P');
  EXPECT_EQ(first.attr(27, 13), 0x09);

  const pc::Video& last_forward = s.step(25);
  EXPECT_EQ(last_forward.ch(50, 13), 'u');
  EXPECT_EQ(last_forward.attr(50, 13), 0x08);
  EXPECT_EQ(last_forward.ch(51, 13), 'e');
  EXPECT_EQ(last_forward.attr(51, 13), 0x09);
  EXPECT_EQ(last_forward.ch(52, 13), ' ');  // the frame's space

  const pc::Video& first_backward = s.step(26);
  EXPECT_EQ(first_backward.ch(52, 13), 0);  // the NUL behind the text, a blank
  EXPECT_EQ(first_backward.attr(52, 13), 0x08);
  EXPECT_EQ(first_backward.attr(51, 13), 0x09);

  const pc::Video& last_backward = s.step(50);
  EXPECT_EQ(last_backward.attr(27, 13), 0x09);
  EXPECT_EQ(last_backward.attr(28, 13), 0x08);
  EXPECT_EQ(last_backward.attr(26, 13), 0x08);  // the leading space is never lit
}

}  // namespace
