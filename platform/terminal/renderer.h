// The renderer: turns snapshots of the machine into the terminal bytes that
// bring the terminal from the last frame shown to this one.
#pragma once

#include <cstdint>
#include <string>

#include "video.h"

namespace pc {

struct Machine;

namespace term {

enum class ColourMode { truecolor, xterm256, ansi16 };

struct Rgb8 {
  uint8_t r, g, b;
  bool operator==(const Rgb8&) const = default;
};

// What the screen looks like: cells as in video memory, the 16 attribute
// colours resolved through the DAC, and the cursor.
struct Frame {
  uint8_t cells[VIDEO_BYTES];
  Rgb8 colour[16];
  int cursor_col = 0, cursor_row = 0;
  bool cursor_visible = true;
};

Frame capture(const Machine& m);

class Renderer {
 public:
  explicit Renderer(ColourMode mode);
  // The terminal's size; a change redraws everything on the next render.
  void resize(int cols, int rows);
  // Forget what the terminal shows (after a resume): the next render is full.
  void invalidate();
  // Appends to out everything needed to show f; nothing when nothing changed.
  void render(const Frame& f, std::string& out);
  ColourMode mode() const;

 private:
  struct State;
  State* s_;  // see renderer.cpp (owner may refine: keep this public interface)
};

}  // namespace term
}  // namespace pc
