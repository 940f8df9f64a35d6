#include "colour.h"

#include <cstdlib>
#include <string_view>

namespace pc::term {
namespace {

// The six levels of each axis of the xterm colour cube.
constexpr int CUBE[6] = {0, 95, 135, 175, 215, 255};

// std::abs is not constexpr before C++23 (clang refuses it here).
constexpr int distance(int a, int b) { return a < b ? b - a : a - b; }

// Index of the nearest cube level to an 8-bit component: the levels are
// uneven (95 apart at the bottom, 40 above), so no division finds it.
constexpr int cube_step(int v) {
  int best = 0;
  for (int i = 1; i < 6; ++i)
    if (distance(v, CUBE[i]) < distance(v, CUBE[best])) best = i;
  return best;
}

struct CubeSteps {
  uint8_t step[256];
};
constexpr CubeSteps CUBE_STEPS = [] {
  CubeSteps t{};
  for (int v = 0; v < 256; ++v) t.step[v] = static_cast<uint8_t>(cube_step(v));
  return t;
}();

constexpr int sq(int d) { return d * d; }
constexpr int dist2(Rgb8 a, Rgb8 b) { return sq(a.r - b.r) + sq(a.g - b.g) + sq(a.b - b.b); }

// ANSI colour number: red, green, blue as the VGA text palette paints them.
constexpr Rgb8 ANSI16[16] = {
    {0, 0, 0},       {170, 0, 0},     {0, 170, 0},     {170, 85, 0},     // black red green brown
    {0, 0, 170},     {170, 0, 170},   {0, 170, 170},   {170, 170, 170},  // blue magenta cyan grey
    {85, 85, 85},    {255, 85, 85},   {85, 255, 85},   {255, 255, 85},   // bright: 90..97, 100..107
    {85, 85, 255},   {255, 85, 255},  {85, 255, 255},  {255, 255, 255},
};

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool ends_with(std::string_view s, std::string_view p) {
  return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

}  // namespace

int nearest_xterm256(Rgb8 c) {
  int r = CUBE_STEPS.step[c.r], g = CUBE_STEPS.step[c.g], b = CUBE_STEPS.step[c.b];
  Rgb8 cube{static_cast<uint8_t>(CUBE[r]), static_cast<uint8_t>(CUBE[g]),
            static_cast<uint8_t>(CUBE[b])};
  // The grey nearest to a colour is the one nearest to its mean (sum / 3);
  // the ramp is 8 + 10 n for n = 0..23, so n = round((sum - 24) / 30).
  int sum = c.r + c.g + c.b;
  int n = sum < 24 ? 0 : (sum - 24 + 15) / 30;
  if (n > 23) n = 23;
  auto level = static_cast<uint8_t>(8 + 10 * n);
  Rgb8 grey{level, level, level};
  // On a tie the cube wins: its greys (16, 59, 102 ...) are exact there.
  if (dist2(c, grey) < dist2(c, cube)) return 232 + n;
  return 16 + 36 * r + 6 * g + b;
}

Rgb8 xterm256_rgb(int index) {
  if (index < 16) return ANSI16[index < 0 ? 0 : index];
  if (index >= 232) {
    auto v = static_cast<uint8_t>(8 + 10 * (index - 232));
    return {v, v, v};
  }
  int i = index - 16;
  return {static_cast<uint8_t>(CUBE[i / 36]), static_cast<uint8_t>(CUBE[i / 6 % 6]),
          static_cast<uint8_t>(CUBE[i % 6])};
}

int nearest_ansi16(Rgb8 c) {
  int best = 0;
  for (int i = 1; i < 16; ++i)
    if (dist2(c, ANSI16[i]) < dist2(c, ANSI16[best])) best = i;
  return best;
}

Rgb8 ansi16_rgb(int index) { return ANSI16[index & 15]; }

// Only a terminal that says so gets 24-bit colour: others paint garbage for
// 38;2. Of the rest, the system consoles and old terminals get 16 colours;
// every other name, plain "xterm", "screen" and "tmux" included, gets the
// 256 colours: every terminal emulator and multiplexer in use today has them,
// whatever its TERM says, and the 16-colour fallback looks much worse. An
// empty or "dumb" TERM says nothing about colour, so it gets the safe 16.
ColourMode detect_colour_mode(const char* term, const char* colorterm) {
  std::string_view ct = colorterm ? colorterm : "";
  if (ct == "truecolor" || ct == "24bit") return ColourMode::truecolor;
  std::string_view t = term ? term : "";
  if (t.find("-direct") != std::string_view::npos) return ColourMode::truecolor;
  if (t.find("256color") != std::string_view::npos) return ColourMode::xterm256;
  static constexpr std::string_view sixteen[] = {"linux", "vt", "ansi", "cons", "pcansi",
                                                 "sun", "dumb", "cygwin", "wsvt"};
  if (t.empty()) return ColourMode::ansi16;
  for (std::string_view p : sixteen)
    if (starts_with(t, p)) return ColourMode::ansi16;
  if (ends_with(t, "-16color") || ends_with(t, "-8color") || ends_with(t, "-mono") ||
      ends_with(t, "-m"))
    return ColourMode::ansi16;
  return ColourMode::xterm256;
}

ColourMode colour_mode_from_environment() {
  return detect_colour_mode(std::getenv("TERM"), std::getenv("COLORTERM"));
}

}  // namespace pc::term
