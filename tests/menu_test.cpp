// The program's flow, run headless: the menu's key loop, the fades around
// every change of screen, the forms' dispatch and the way out.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "keyboard.h"
#include "pc.h"
#include "scratch_dir.h"
#include "screen_dump.h"
#include "screens.h"
#include "script_host.h"
#include "velkapp.h"

using testing_support::row_attrs;
using testing_support::row_text;

namespace {

namespace scan = pc::scan;

// The machine as it stood at one moment of the run.
struct Snapshot {
  pc::Video video;
  uint8_t colour;
  std::vector<pc::Rgb6> dac;  // entries 0..63
  uint64_t clock;
};

Snapshot snap(const pc::Machine& m, uint64_t clock) {
  return {m.video, m.console.colour(), std::vector<pc::Rgb6>(m.dac.entry, m.dac.entry + 64), clock};
}

pc::Rgb6 start_colour(int i) {
  return {static_cast<uint8_t>(63 - i), static_cast<uint8_t>(i), static_cast<uint8_t>(i % 3 ? 63 : 0)};
}
constexpr pc::Rgb6 SENTINEL{11, 22, 33};

bool same(const pc::Rgb6& a, const pc::Rgb6& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

bool is_start_palette(const std::vector<pc::Rgb6>& dac) {
  for (int i = 0; i < 64; ++i)
    if (!same(dac[i], start_colour(i))) return false;
  return true;
}

// The menu screen as it should stand with selection loc lit.
std::string menu_screen(int loc) {
  std::string s(reinterpret_cast<const char*>(velkapp::APPANSI), 4000);
  s[((15 + loc) * 80 + 28) * 2 + 1] = 0x0A;
  return s;
}
std::string screen_of(const pc::Video& v) { return {reinterpret_cast<const char*>(v.mem), 4000}; }

// A run of the program on the script host, recording the machine at every
// key wait and at every present. The start: a palette of our own in DAC
// 0..63, a sentinel above it, and a cursor of an unusual shape.
class MenuRun : public pc::ScriptHost {
 public:
  std::vector<Snapshot> key_waits;
  std::vector<Snapshot> shown;  // at every present
  uint64_t t = 2000;            // keys go in after the first fade-in (1143 ms)

  MenuRun() {
    for (int i = 0; i < 256; ++i) pc::machine().dac.entry[i] = i < 64 ? start_colour(i) : SENTINEL;
    pc::machine().video.cursor_start = 0x0B;
    pc::machine().video.cursor_end = 0x0C;
    on_present = [this](const pc::Machine& m) { shown.push_back(snap(m, clock)); };
  }
  void wait_key(pc::Machine& m) override {
    key_waits.push_back(snap(m, clock));
    ScriptHost::wait_key(m);
  }
  // One key (an extended one when asked) 2 s after the last: time for any
  // fade to finish, so each key is waited for.
  MenuRun& press(uint8_t code, bool extended = false) {
    at(t);
    t += 2000;
    if (extended) ext(code);
    else key(code);
    return *this;
  }
  MenuRun& arrow(uint8_t s) { return press(s, true); }
  // Esc on the menu, then a key on the end screen after its fade-in.
  void leave() {
    press(27);
    press('z');
    EXPECT_EQ(velkapp::main(), 0);
  }
};

void expect_menu(const Snapshot& s, int loc, const std::string& where) {
  EXPECT_EQ(screen_of(s.video), menu_screen(loc)) << where << ": row 16..18 attributes\n"
                                                  << row_attrs(s.video, 16, 24, 55) << "\n"
                                                  << row_attrs(s.video, 17, 24, 55) << "\n"
                                                  << row_attrs(s.video, 18, 24, 55);
  EXPECT_EQ(s.video.col, 29) << where;
  EXPECT_EQ(s.video.row, 15 + loc) << where;
  EXPECT_FALSE(s.video.cursor_visible()) << where;
  EXPECT_EQ(s.colour, 0x0A) << where;
  EXPECT_TRUE(is_start_palette(s.dac)) << where;
}

TEST(Menu, UpAndDownMoveAndWrapOtherKeysOnlyRedraw) {
  MenuRun run;
  struct Step {
    uint8_t code;
    bool extended;
    int loc;
    const char* name;
  };
  // key, whether it is extended, selection after it, name
  const Step steps[] = {
      {scan::DOWN, true, 2, "Down"},   {scan::DOWN, true, 3, "Down"},   {scan::DOWN, true, 1, "Down from 3"},
      {scan::UP, true, 3, "Up from 1"}, {scan::UP, true, 2, "Up"},      {'H', false, 2, "H (72)"},
      {'P', false, 2, "P (80)"},        {scan::LEFT, true, 2, "Left"},  {scan::RIGHT, true, 2, "Right"},
      {scan::HOME, true, 2, "Home"},    {scan::END, true, 2, "End"},    {scan::F1, true, 2, "F1"},
      {'x', false, 2, "x"},             {scan::UP, true, 1, "Up"},
  };
  for (const Step& s : steps) run.press(s.code, s.extended);
  run.leave();

  const size_t n = std::size(steps);
  ASSERT_EQ(run.key_waits.size(), n + 1);  // one wait per key read on the menu
  expect_menu(run.key_waits[0], 1, "at start");
  for (size_t i = 0; i < n; ++i) expect_menu(run.key_waits[i + 1], steps[i].loc, steps[i].name);
}

TEST(Menu, FadesInWithEveryMarkerDarkAndLightsTheSelectionAfterwards) {
  MenuRun run;
  run.leave();
  // 63 fade-out steps over the screen found at start, then 64 fade-in steps.
  ASSERT_GE(run.shown.size(), 127u);
  for (size_t k = 0; k < 63; ++k) EXPECT_EQ(row_text(run.shown[k].video, 16), std::string(80, ' ')) << k;
  for (size_t k = 63; k < 127; ++k) {
    const Snapshot& s = run.shown[k];
    ASSERT_EQ(screen_of(s.video), std::string(reinterpret_cast<const char*>(velkapp::APPANSI), 4000))
        << "fade-in step " << k - 63;
    EXPECT_EQ(s.dac[63].g, start_colour(63).g * (k - 63) / 63) << k;
    EXPECT_FALSE(s.video.cursor_visible());
  }
  EXPECT_EQ(run.key_waits[0].clock, 127u * 9u);
  expect_menu(run.key_waits[0], 1, "first key wait");
}

TEST(Menu, KeysTypedDuringTheFadesAreKept) {
  MenuRun run;
  run.at(100).ext(scan::DOWN);  // while the start screen fades out
  run.at(700).ext(scan::DOWN);  // while the menu fades in
  run.leave();
  expect_menu(run.key_waits[0], 3, "first key wait");
}

TEST(Menu, EscLeavesThroughTheEndScreenAndGivesTheMachineBack) {
  MenuRun run;
  run.leave();

  // 127 presents of the menu set-up, one at the key wait, 63 fading the menu
  // out, then the end screen fading in.
  ASSERT_GE(run.shown.size(), 128u + 63u + 64u);
  for (size_t k = 128 + 63; k < 128 + 63 + 64; ++k) {
    EXPECT_EQ(screen_of(run.shown[k].video), std::string(reinterpret_cast<const char*>(velkapp::END), 4000))
        << k;
    EXPECT_FALSE(run.shown[k].video.cursor_visible());
  }

  // Fades of 9 ms, the marquee's 15 ms steps until 'z' came, the last fade-out.
  std::vector<uint64_t> expected(127 + 63 + 64, 9);
  size_t marquee_steps = run.delays.size() - expected.size() - 63;
  expected.insert(expected.end(), marquee_steps, 15);
  expected.insert(expected.end(), 63, 9);
  EXPECT_EQ(run.delays, expected);
  // Esc at 2000, the end screen up at 3143, 'z' at 4000: in step 58.
  EXPECT_EQ(marquee_steps, 58u);

  const pc::Machine& m = pc::machine();
  EXPECT_TRUE(m.video.cursor_visible());
  EXPECT_EQ(m.video.cursor_start, 0x0B);
  EXPECT_EQ(m.video.cursor_end, 0x0C);
  for (int row = 0; row < 25; ++row) {
    EXPECT_EQ(row_text(m.video, row), std::string(80, ' ')) << row;
    for (int c = 0; c < 80; ++c) ASSERT_EQ(m.video.attr(c, row), 0x07) << "row " << row << " col " << c;
  }
  EXPECT_EQ(m.video.col, 0);
  EXPECT_EQ(m.video.row, 0);
  EXPECT_EQ(m.console.colour(), 0x09);
  EXPECT_EQ(std::vector<uint8_t>(m.keyboard.bytes.begin(), m.keyboard.bytes.end()), std::vector<uint8_t>{'z'});
  EXPECT_TRUE(run.exhausted());
  EXPECT_TRUE(is_start_palette(std::vector<pc::Rgb6>(m.dac.entry, m.dac.entry + 64)));
  for (int i = 64; i < 256; ++i) EXPECT_TRUE(same(m.dac.entry[i], SENTINEL)) << i;
}

// Enter runs the selected entry's form on a cleared screen with the cursor
// shown and the palette restored; the keys after it leave any form: Esc ends
// the file name field with an empty name, which no file system opens, and
// "a" aborts at the question that follows.
TEST(Menu, EnterRunsAFormAndTheMenuComesBackWithTheSameEntryLit) {
  for (int loc = 1; loc <= 3; ++loc) {
    SCOPED_TRACE("entry " + std::to_string(loc));
    MenuRun run;
    for (int i = 1; i < loc; ++i) run.arrow(scan::DOWN);
    run.press(13);
    uint64_t enter_at = run.t - 2000;
    run.press(27).press('a');
    run.leave();

    ASSERT_GE(run.key_waits.size(), static_cast<size_t>(loc) + 2);
    const Snapshot& form = run.key_waits[static_cast<size_t>(loc)];
    EXPECT_TRUE(form.video.cursor_visible());
    EXPECT_EQ(form.video.cursor_start, 0x0B);
    EXPECT_TRUE(is_start_palette(form.dac));
    EXPECT_GE(form.clock, enter_at + 63 * 9);  // after a full fade-out
    for (int row = 1; row < 25; ++row) EXPECT_EQ(row_text(form.video, row), std::string(80, ' ')) << row;

    expect_menu(run.key_waits.back(), loc, "after the form");
    EXPECT_TRUE(run.exhausted());
  }
}

// Each entry runs its own form, told apart by the first question after the
// common ones and by the size of the file: the form is filled with Enter in
// every field, named "f", and left with Esc in the comments.
TEST(Menu, EnterRunsTheFormOfTheSelectedEntry) {
  struct Case {
    int loc;
    const char* own_prompt;
    int answers;
    uintmax_t bytes;
  };
  // entry, its form's first own question (on row 15), single-line answers, file size
  const Case cases[] = {
      {1, "What do you do? [ANSI/VGA/LIT/MODS]: ", 13, 2677},
      {2, "Are you willing to call all over the US: ", 12, 2649},
      {3, "Board Name: ", 12, 2649},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("entry " + std::to_string(c.loc));
    testing_support::ScratchDir scratch;
    MenuRun run;
    for (int i = 1; i < c.loc; ++i) run.arrow(scan::DOWN);
    run.press(13).press('f').press(13);
    for (int i = 0; i < c.answers; ++i) run.press(13);
    run.press(27);
    run.leave();

    // Keys before the first own answer: the arrows, Enter, the name and its
    // Enter, and the seven common answers.
    const size_t own = static_cast<size_t>(c.loc - 1) + 1 + 2 + 7;
    ASSERT_GT(run.key_waits.size(), own);
    const pc::Video& v = run.key_waits[own].video;
    const int n = static_cast<int>(std::strlen(c.own_prompt));
    EXPECT_EQ(row_text(v, 15, 0, n - 1), c.own_prompt);
    EXPECT_EQ(v.col, n);
    EXPECT_EQ(std::filesystem::file_size("f"), c.bytes);
    expect_menu(run.key_waits.back(), c.loc, "after the form");
  }
}

}  // namespace
