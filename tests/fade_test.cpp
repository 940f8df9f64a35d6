// The palette module against the emulated DAC ports, on a virtual clock.
#include <gtest/gtest.h>

#include <vector>

#include "fade.h"
#include "pc.h"
#include "script_host.h"

namespace {

using velkapp::BYTE;
using velkapp::RGBPAL;

// Returns a reference into the one emulated machine, so whatever a test writes here is exactly
// what the palette module reads back through the ports.
pc::Dac& dac() { return pc::machine().dac; }

// A palette unlike the default one, with full and zero components in it.
pc::Rgb6 test_colour(int i) {
  // Red climbs, green falls and blue alternates: entry 0 is {0, 63, 31} and entry 63 is {63, 0,
  // 63}. Neighbouring entries differ in all three components, so a write that lands one entry off
  // shows up.
  return {static_cast<uint8_t>(i), static_cast<uint8_t>(63 - i), static_cast<uint8_t>(i % 2 ? 63 : 31)};
}
constexpr pc::Rgb6 SENTINEL{33, 44, 55};

// Fixture: the test palette in DAC 0..63, a sentinel in 64..255, vpal taken.
class Fade : public ::testing::Test {
 protected:
  // The DAC must be filled before GetPalette, which copies from it. vpal is a global that outlives
  // each test, so it is taken afresh here and no test inherits the palette of the one before.
  void SetUp() override {
    for (int i = 0; i < 256; ++i) dac().entry[i] = i < 64 ? test_colour(i) : SENTINEL;
    velkapp::GetPalette(velkapp::vpal);
    // The hook copies the 64 entries out because the fade goes on to overwrite them. It captures
    // this, which is sound because host is a member and goes away with the fixture.
    host.on_present = [this](const pc::Machine& m) {
      std::vector<pc::Rgb6> s(m.dac.entry, m.dac.entry + 64);
      samples.push_back(s);
    };
  }
  // Runs after each test of the fixture, so a test that writes above entry 63 on purpose has to
  // put SENTINEL back before it ends.
  void TearDown() override { expect_high_entries_untouched(); }

  // Multiplying before dividing gives the expected truncation: component 31 at level 32 is 992 /
  // 63 = 15. A failed ASSERT leaves only this helper, so a caller's loop carries on with its next
  // step.
  void expect_level(int level, const pc::Rgb6* entries, const char* where) {
    for (int i = 0; i < 64; ++i) {
      pc::Rgb6 c = test_colour(i);
      ASSERT_EQ(entries[i].r, c.r * level / 63) << where << " entry " << i << " level " << level;
      ASSERT_EQ(entries[i].g, c.g * level / 63) << where << " entry " << i << " level " << level;
      ASSERT_EQ(entries[i].b, c.b * level / 63) << where << " entry " << i << " level " << level;
    }
  }
  void expect_high_entries_untouched() {
    for (int i = 64; i < 256; ++i) {
      EXPECT_EQ(dac().entry[i].r, SENTINEL.r) << i;
      EXPECT_EQ(dac().entry[i].g, SENTINEL.g) << i;
      EXPECT_EQ(dac().entry[i].b, SENTINEL.b) << i;
    }
  }

  pc::ScriptHost host;
  std::vector<std::vector<pc::Rgb6>> samples;  // DAC 0..63 at every wait
};

TEST_F(Fade, GetPaletteTakesEntriesZeroToSixtyThree) {
  for (int i = 0; i < 64; ++i) {
    pc::Rgb6 c = test_colour(i);
    EXPECT_EQ(velkapp::vpal[i].red, c.r);
    EXPECT_EQ(velkapp::vpal[i].green, c.g);
    EXPECT_EQ(velkapp::vpal[i].blue, c.b);
  }
}

TEST_F(Fade, SetIntensityScalesEachComponentAndTruncates) {
  struct Case {
    BYTE component, level, shown;
  };
  // component in vpal, fade level, what the DAC shows
  const Case cases[] = {
      {31, 32, 15},  // 992 / 63 = 15.7
      {63, 1, 1},   {62, 1, 0},  {63, 63, 63}, {17, 63, 17},
      {63, 0, 0},   {40, 0, 0},  {63, 62, 62}, {1, 62, 0},
  };
  for (const Case& c : cases) {
    // Entry 9 serves for each case. SetIntensity scales from vpal, not from the DAC, so the
    // darkening of one case does not carry over into the next.
    velkapp::vpal[9] = {c.component, c.component, c.component};
    velkapp::SetIntensity(c.level);
    EXPECT_EQ(dac().entry[9].r, c.shown) << int{c.component} << " at level " << int{c.level};
    EXPECT_EQ(dac().entry[9].b, c.shown) << int{c.component} << " at level " << int{c.level};
  }
}

TEST_F(Fade, FadeOutTakesSixtyThreeStepsDownToLevelOne) {
  velkapp::FadeOut(9);
  EXPECT_EQ(host.delays, std::vector<uint64_t>(63, 9));
  EXPECT_EQ(host.clock, 567u);
  ASSERT_EQ(samples.size(), 63u);
  // Samples are taken during the waits, after the step has been drawn: k = 0 shows level 63 and k
  // = 62 shows level 1. Level 0 is not reached.
  for (int k = 0; k < 63; ++k) expect_level(63 - k, samples[k].data(), "fade-out step");
  // Level 1: only full components survive, as 1.
  for (int i = 0; i < 64; ++i) {
    // Red equals i, so entry 63 alone keeps a red of 1; 62 * 1 / 63 is already 0.
    EXPECT_EQ(dac().entry[i].r, test_colour(i).r == 63 ? 1 : 0) << i;
    EXPECT_EQ(dac().entry[i].b, i % 2 ? 1 : 0) << i;
  }
}

TEST_F(Fade, FadeInTakesSixtyFourStepsFromBlackToTheSavedPalette) {
  // At speed 0 nothing is presented, so samples holds the fade-in alone. It also leaves the DAC at
  // level 1, so a black first sample proves that FadeIn draws level 0 itself.
  velkapp::FadeOut(0);
  velkapp::FadeIn(9);
  EXPECT_EQ(host.delays, std::vector<uint64_t>(64, 9));
  // Levels 0 to 63 make 64 steps, one more than the fade-out: 64 * 9 = 576.
  EXPECT_EQ(host.clock, 576u);
  ASSERT_EQ(samples.size(), 64u);
  for (int k = 0; k < 64; ++k) expect_level(k, samples[k].data(), "fade-in step");  // black first
  expect_level(63, dac().entry, "after the fade-in");
}

TEST_F(Fade, SpeedZeroFadesWithoutWaiting) {
  velkapp::FadeOut(0);
  expect_level(1, dac().entry, "after FadeOut(0)");
  velkapp::FadeIn(0);
  expect_level(63, dac().entry, "after FadeIn(0)");
  // Speed 0 must skip the delay call altogether; a delay of 0 would still be recorded in the list.
  EXPECT_TRUE(host.delays.empty());
  EXPECT_EQ(host.clock, 0u);
  EXPECT_EQ(host.presents, 0);
}

TEST_F(Fade, EveryStepRewritesAllSixtyFourEntries) {
  // The counter keeps running, so only differences count. It goes up once per complete entry, not
  // per component: 63 levels of 64 entries make 4032.
  uint32_t before = dac().writes;
  velkapp::FadeOut(0);
  EXPECT_EQ(dac().writes - before, 63u * 64u);
  before = dac().writes;
  velkapp::FadeIn(0);
  EXPECT_EQ(dac().writes - before, 64u * 64u);
}

TEST_F(Fade, FadeBeforeAnyGetPaletteShowsBlack) {
  // SetUp has already filled vpal, so it is zeroed to bring back the state of a global that was
  // never assigned.
  for (RGBPAL& p : velkapp::vpal) p = {0, 0, 0};
  velkapp::FadeIn(0);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(dac().entry[i].g, 0) << i;
}

// A 16-bit access to 3C9h puts its high byte on 3CAh, where nothing listens:
// one entry takes exactly three data accesses, and each call selects afresh.
TEST_F(Fade, HueAccessesTouchOneEntryEach) {
  pc::outp(0x3C8, 40);
  pc::outp(0x3C9, 5);  // a write left half done
  // Without selecting entry 5 first, the 10 would go in as the green of entry 40. That entry keeps
  // its old red below, although a 5 was sent, because an entry changes only once its third
  // component arrives.
  velkapp::SetAnalogHue(10, 20, 30, 5);
  EXPECT_EQ(dac().entry[5].r, 10);
  EXPECT_EQ(dac().entry[5].g, 20);
  EXPECT_EQ(dac().entry[5].b, 30);
  EXPECT_EQ(dac().entry[6].r, test_colour(6).r);
  EXPECT_EQ(dac().entry[40].r, test_colour(40).r);
  // Three data writes complete entry 5 and step the index to 6 with the component back at 0. A
  // fourth access would show here as a component of 1.
  EXPECT_EQ(dac().write_index, 6);
  EXPECT_EQ(dac().write_component, 0);

  pc::outp(0x3C7, 50);
  (void)pc::inp(0x3C9);  // a read left half done
  BYTE r = 0, g = 0, b = 0;
  // One component of entry 50 has been read, so without a fresh select r would receive that
  // entry's green.
  velkapp::ReadAnalogHue(&r, &g, &b, 12);
  EXPECT_EQ(r, test_colour(12).r);
  EXPECT_EQ(g, test_colour(12).g);
  EXPECT_EQ(b, test_colour(12).b);
  EXPECT_EQ(dac().read_index, 13);
  EXPECT_EQ(dac().read_component, 0);
}

TEST_F(Fade, SetPaletteMapsTextColoursToTheirEntries) {
  // Red and blue are different for every i, so the colour found in an entry tells which pal
  // element it came from.
  RGBPAL pal[64];
  for (int i = 0; i < 64; ++i)
    pal[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i / 2), static_cast<BYTE>(63 - i)};

  velkapp::SetPalette(pal, 0);
  auto expect_entry = [&](int entry, int from) {
    EXPECT_EQ(dac().entry[entry].r, pal[from].red) << "entry " << entry;
    EXPECT_EQ(dac().entry[entry].g, pal[from].green) << "entry " << entry;
    EXPECT_EQ(dac().entry[entry].b, pal[from].blue) << "entry " << entry;
  };
  // With 0 as second argument, elements 0 to 5 and 7 stay in place, 6 goes to entry 20, and 8 to
  // 63 move up by 48: 8 lands in 56, 15 in 63 and 63 in 111.
  for (int ctr = 0; ctr < 64; ++ctr) expect_entry(ctr > 7 ? ctr + 48 : ctr == 6 ? 20 : ctr, ctr);
  for (int colour = 0; colour < 16; ++colour) expect_entry(pc::dac_index_of_colour(colour), colour);
  // These lie on the edges of the gaps the mapping leaves: 6 itself, and 8 to 55 except 20.
  for (int untouched : {6, 8, 19, 21, 55}) EXPECT_EQ(dac().entry[untouched].r, test_colour(untouched).r);
  for (int i = 64; i < 256; ++i) dac().entry[i] = SENTINEL;  // 64..111 were written above

  // With 1 the mapping is the identity, so entries 6 and 20 now take elements 6 and 20.
  velkapp::SetPalette(pal, 1);
  for (int ctr = 0; ctr < 64; ++ctr) expect_entry(ctr, ctr);
}

}  // namespace
