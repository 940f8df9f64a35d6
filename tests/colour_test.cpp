// Colour quantisation for 256- and 16-colour terminals, and the colour mode
// a terminal's environment asks for.
#include <gtest/gtest.h>

#include "colour.h"
#include "dac.h"

using pc::term::ColourMode;
using pc::term::Rgb8;

namespace {

// These tests check how RGB colours are mapped onto terminal colours and which colour mode TERM
// and COLORTERM select. PC colours enter through a helper that turns a colour number into a DAC
// index, reads the default palette there and scales its 6-bit levels to 8 bits. Fixed tables pin
// down boundaries and ties, while a brute-force search confirms that the 256-colour result is as
// near as possible. The tests share no state and can run in any order.
Rgb8 pc_colour(int colour) {
  pc::Rgb6 e = pc::default_palette_entry(pc::dac_index_of_colour(colour));
  return {pc::term::dac_level_to_8bit(e.r), pc::term::dac_level_to_8bit(e.g),
          pc::term::dac_level_to_8bit(e.b)};
}

// Squared distance is enough for comparing, since a square root would not change the order. The
// channels promote to int before subtracting, so negative differences are fine and the largest
// sum, 3 * 255 * 255 = 195075, fits.
int dist2(Rgb8 a, Rgb8 b) {
  auto sq = [](int d) { return d * d; };
  return sq(a.r - b.r) + sq(a.g - b.g) + sq(a.b - b.b);
}

// The scale is level * 255 / 63: 21 gives exactly 85, while 1 gives 4.05 and rounds to 4.
TEST(Colour, DacLevelsScaleRoundedTo8Bits) {
  EXPECT_EQ(pc::term::dac_level_to_8bit(0), 0);
  EXPECT_EQ(pc::term::dac_level_to_8bit(21), 85);
  EXPECT_EQ(pc::term::dac_level_to_8bit(42), 170);
  EXPECT_EQ(pc::term::dac_level_to_8bit(63), 255);
  EXPECT_EQ(pc::term::dac_level_to_8bit(1), 4);  // the last fade-out step is not black
}

TEST(Colour, Xterm256PicksTheNearerOfCubeAndGreyRamp) {
  struct Case {
    Rgb8 in;
    int out;
  };
  // Cube colours are numbered 16 + 36r + 6g + b over the levels 0, 95, 135, 175, 215, 255, so {0,
  // 95, 135} is 16 + 6 + 2 = 24. Ramp greys are 8 + 10i at 232 + i. For {47, 0, 0}, black is 2209
  // away and level 95 is 2304, but grey 18 is only 841 + 324 + 324 = 1489, hence 233.
  const Case cases[] = {
      // in               xterm colour
      {{0, 0, 0}, 16},        {{255, 255, 255}, 231}, {{128, 128, 128}, 244},
      {{0, 95, 135}, 24},     {{8, 8, 8}, 232},       {{238, 238, 238}, 255},
      {{47, 0, 255}, 21},     {{48, 0, 255}, 57},     // 47 is nearer 0, 48 nearer 95
      {{47, 0, 0}, 233},      // dark red: grey 18 is nearer than black
      {{114, 0, 0}, 52},      {{116, 0, 0}, 88},      // 95 | 135 boundary: uneven steps
      {{95, 95, 95}, 59},     // a cube grey, exact: beats ramp 98
      {{4, 4, 4}, 16},        // equally far from black and ramp 8: the cube wins
      {{250, 250, 250}, 231}, {{245, 245, 245}, 255},
      // The default PC palette.
      {{0, 0, 170}, 19},      {{0, 170, 0}, 34},      {{0, 170, 170}, 37},
      {{170, 0, 0}, 124},     {{170, 0, 170}, 127},   {{170, 85, 0}, 130},
      {{170, 170, 170}, 248}, {{85, 85, 85}, 240},    {{85, 85, 255}, 63},
      {{85, 255, 85}, 83},    {{85, 255, 255}, 87},   {{255, 85, 85}, 203},
      {{255, 85, 255}, 207},  {{255, 255, 85}, 227},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pc::term::nearest_xterm256(c.in), c.out)
        << int(c.in.r) << "," << int(c.in.g) << "," << int(c.in.b);
}

// Against an exhaustive search over 16..255 on a coarse lattice of inputs.
TEST(Colour, Xterm256IsTheTrueNearest) {
  for (int r = 0; r < 256; r += 9)
    for (int g = 0; g < 256; g += 11)
      for (int b = 0; b < 256; b += 7) {
        Rgb8 c{uint8_t(r), uint8_t(g), uint8_t(b)};
        int best = 16;
        // Colours 0 to 15 stay out of the search because terminals let users redefine them.
        for (int i = 17; i < 256; ++i)
          if (dist2(c, pc::term::xterm256_rgb(i)) < dist2(c, pc::term::xterm256_rgb(best))) best = i;
        int got = pc::term::nearest_xterm256(c);
        ASSERT_GE(got, 16);
        // Distances are compared, not indices, because two colours can be equally near: {4, 4, 4}
        // is 48 from both 16 and 232.
        ASSERT_EQ(dist2(c, pc::term::xterm256_rgb(got)), dist2(c, pc::term::xterm256_rgb(best)))
            << r << "," << g << "," << b << " gave " << got << ", nearest " << best;
      }
}

TEST(Colour, Ansi16MapsEveryDefaultPcColourOntoItsOwnAnsiColour) {
  // PC colour order is blue-green-red, ANSI red-green-blue.
  const int ansi_of_pc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  // The table swaps bits 0 and 2 and keeps green and brightness: PC 1 (blue) becomes ANSI 4, and
  // PC 9 becomes 12.
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(pc::term::nearest_ansi16(pc_colour(i)), ansi_of_pc[i]) << "PC colour " << i;
    EXPECT_EQ(pc::term::ansi16_rgb(ansi_of_pc[i]), pc_colour(i));
  }
  // Inputs off the palette go to the nearest entry: {200, 10, 10} is 1100 from dark red but 14275
  // from bright red.
  EXPECT_EQ(pc::term::nearest_ansi16({20, 20, 20}), 0);
  EXPECT_EQ(pc::term::nearest_ansi16({200, 10, 10}), 1);
}

TEST(Colour, ModeFromTheEnvironment) {
  struct Case {
    const char* term;
    const char* colorterm;
    ColourMode mode;
  };
  // COLORTERM outranks TERM, so even "linux" can get truecolor. An empty or null value counts as
  // unset, and "xterm-16color" shows that the xterm prefix alone does not decide.
  const Case cases[] = {
      // TERM               COLORTERM      mode
      {"xterm-256color", "truecolor", ColourMode::truecolor},
      {"xterm", "24bit", ColourMode::truecolor},
      {"linux", "truecolor", ColourMode::truecolor},
      {"xterm-direct", nullptr, ColourMode::truecolor},
      {"kitty-direct", "", ColourMode::truecolor},
      {"xterm-256color", nullptr, ColourMode::xterm256},
      {"screen-256color", "1", ColourMode::xterm256},
      {"tmux-256color", nullptr, ColourMode::xterm256},
      {"xterm", nullptr, ColourMode::xterm256},
      {"screen", nullptr, ColourMode::xterm256},
      {"tmux", nullptr, ColourMode::xterm256},
      {"rxvt-unicode", nullptr, ColourMode::xterm256},
      {"alacritty", nullptr, ColourMode::xterm256},
      {"linux", nullptr, ColourMode::ansi16},
      {"vt100", nullptr, ColourMode::ansi16},
      {"vt220", nullptr, ColourMode::ansi16},
      {"ansi", nullptr, ColourMode::ansi16},
      {"cons25", nullptr, ColourMode::ansi16},
      {"xterm-16color", nullptr, ColourMode::ansi16},
      {"dumb", nullptr, ColourMode::ansi16},
      {"", nullptr, ColourMode::ansi16},
      {nullptr, nullptr, ColourMode::ansi16},
      {"xterm", "yes", ColourMode::xterm256},  // only truecolor / 24bit count
  };
  for (const Case& c : cases)
    EXPECT_EQ(pc::term::detect_colour_mode(c.term, c.colorterm), c.mode)
        << (c.term ? c.term : "(null)") << " / " << (c.colorterm ? c.colorterm : "(null)");
}

}  // namespace
