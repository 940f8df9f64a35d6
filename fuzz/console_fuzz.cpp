// Random output through the console driver: it must never crash, the cursor
// must stay on the screen and the parser must always get back to text.
#include <cstdint>
#include <cstdlib>

#include "machine.h"
#include "pc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pc::reset_machine();
  pc::Machine& m = pc::machine();
  for (size_t i = 0; i < size; ++i) {
    pc::console_put(m.console, m.video, data[i]);
    if (m.video.col < 0 || m.video.col >= pc::COLS || m.video.row < 0 || m.video.row >= pc::ROWS)
      std::abort();
    if (m.console.nparams < 0 || m.console.nparams > pc::Console::MAX_PARAMS) std::abort();
  }
  // However broken the input, a few plain bytes end any sequence and then draw:
  // a sequence is at most MAX_SEQUENCE bytes long.
  for (int i = 0; i <= pc::Console::MAX_SEQUENCE; ++i) pc::console_put(m.console, m.video, 13);
  pc::console_put(m.console, m.video, 'Q');
  if (m.video.ch(0, m.video.row) != 'Q' || m.video.col != 1) std::abort();
  return 0;
}
