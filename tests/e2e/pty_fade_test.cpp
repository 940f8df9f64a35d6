// The start-up fade-in is visible in a 24-bit-colour terminal: recorded
// through the pty and split into the renderer's frames (each wrapped in
// CSI ? 2026 h ... l), a bright cell of the menu takes 64 distinct colours,
// each brighter than the one before. Frames and colours are counted; nothing
// is timed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pty_harness.h"

namespace {

using e2e::PtyOptions;
using e2e::PtySession;
using e2e::Screen;

constexpr char TAGLINE[] = "So You Are Looking To Join The Team?";
const Screen::Rgb LIT{85, 255, 85};
constexpr char FRAME_END[] = "\x1b[?2026l";

bool brighter(const Screen::Rgb& a, const Screen::Rgb& b) {  // b brighter than a
  return b.r >= a.r && b.g >= a.g && b.b >= a.b && (b.r > a.r || b.g > a.g || b.b > a.b);
}

TEST(PtyFade, MenuBrightensInSixtyFourDistinctSteps) {
  PtyOptions o;
  o.env.push_back("COLORTERM=truecolor");
  PtySession p(o);
  ASSERT_TRUE(e2e::eventually([&] { return e2e::screen_of(p.output()).at(28, 16).fg == LIT; }))
      << "the menu never finished fading in";
  const std::string out = p.output();

  // A bright white letter of the tagline.
  const Screen menu = e2e::screen_of(out);
  auto [start, row] = menu.find(TAGLINE);
  ASSERT_GE(row, 0) << menu.text();
  const Screen::Rgb white{255, 255, 255};
  int col = -1;
  for (int c = start; c < start + static_cast<int>(sizeof TAGLINE) - 1 && col < 0; ++c)
    if (menu.at(c, row).glyph != " " && menu.at(c, row).fg == white) col = c;
  ASSERT_GE(col, 0) << "no white letter in the tagline";
  const std::string letter = menu.at(col, row).glyph;

  // The letter after every frame, from the first frame that draws it.
  std::vector<Screen::Rgb> steps;
  Screen s;
  size_t at = 0;
  int frames = 0;
  for (size_t end; (end = out.find(FRAME_END, at)) != std::string::npos; at = end + sizeof FRAME_END - 1) {
    s.feed(out.substr(at, end + sizeof FRAME_END - 1 - at));
    ++frames;
    if (s.at(col, row).glyph != letter) continue;
    if (steps.empty() || !(steps.back() == s.at(col, row).fg)) steps.push_back(s.at(col, row).fg);
  }
  ASSERT_GE(frames, 64);
  ASSERT_EQ(steps.size(), 64u) << "distinct colours of the tagline over the fade-in";
  EXPECT_EQ(steps.front(), (Screen::Rgb{0, 0, 0})) << "the fade-in starts from black";
  EXPECT_EQ(steps.back(), white);
  for (size_t i = 1; i < steps.size(); ++i)
    EXPECT_TRUE(brighter(steps[i - 1], steps[i])) << "step " << i << " is not brighter";
  p.signal(SIGTERM);
  p.wait_exit();
}

}  // namespace
