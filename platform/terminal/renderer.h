// The renderer: turns snapshots of the machine into the terminal bytes that
// bring the terminal from the last frame shown to this one.
//
// Attribute bytes are read the way a VGA in its default text mode reads them:
// bits 0..3 the foreground colour, bits 4..6 the background, bit 7 blink (not
// a bright background). The program never sets bit 7, but the console driver
// does for SGR 5 when an echoed sequence asks for it, so a cell with bit 7
// goes out with SGR 5 and blinks as it would on the PC.
//
// What it sends: CUP, CHA, CR, SGR (0, 5, 25 and colours), ED 2, DECTCEM
// (CSI ? 25 h / l) and synchronized output (CSI ? 2026 h / l, around every
// frame that draws cells). It sets no other mode and leaves the pen and the
// cursor's visibility as the last frame needed them: the host resets SGR and
// shows the cursor when it gives the terminal back. A terminal smaller than
// 80 x 25 gets a notice saying so, and nothing else until it is resized.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "colour.h"
#include "video.h"

namespace pc {

struct Machine;

namespace term {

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
  ~Renderer();
  Renderer(Renderer&&) noexcept;
  Renderer& operator=(Renderer&&) noexcept;

  // The terminal's size; the next render redraws everything. Sizes of 0 or
  // less (an unanswered size query) are taken as 80 x 25.
  void resize(int cols, int rows);
  // Forget what the terminal shows (after a resume): the next render is full.
  void invalidate();
  // Appends to out everything needed to show f; nothing when nothing changed.
  void render(const Frame& f, std::string& out);
  ColourMode mode() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace term
}  // namespace pc
