// Whatever the screen holds, what the renderer sends must be safe for the
// terminal: the only control bytes are the ESC of its own CSI sequences and
// the CR it positions with, there are no C1 controls, and the rest is valid
// UTF-8. The input is a list of operations: output through the console
// driver, raw video memory writes (the screen images are copied in that
// way), DAC writes, cursor shape changes, resizes and invalidations; after
// each one the screen is rendered in all three colour modes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "machine.h"
#include "renderer.h"

namespace {

using pc::term::ColourMode;

void check(bool ok) {
  if (!ok) std::abort();
}

// ESC [ parameter bytes (0x30..0x3F), intermediates (0x20..0x2F), one final
// byte (0x40..0x7E). Returns the index after the sequence.
size_t csi_end(const std::string& s, size_t i) {
  check(i + 1 < s.size() && s[i + 1] == '[');
  i += 2;
  auto at = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  while (i < s.size() && at(i) >= 0x30 && at(i) <= 0x3F) ++i;
  while (i < s.size() && at(i) >= 0x20 && at(i) <= 0x2F) ++i;
  check(i < s.size() && at(i) >= 0x40 && at(i) <= 0x7E);
  return i + 1;
}

// One UTF-8 sequence from s[i], strictly: no overlong forms, no surrogates,
// nothing above U+10FFFF, and no C1 control. Returns the index after it.
size_t utf8_end(const std::string& s, size_t i) {
  auto lead = static_cast<uint8_t>(s[i]);
  size_t n;
  char32_t cp;
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 1;
    cp = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 2;
    cp = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 3;
    cp = lead & 0x07u;
  } else {
    std::abort();  // a stray continuation byte, C0/C1 lead or 0xF5..0xFF
  }
  check(i + n < s.size());
  for (size_t k = 1; k <= n; ++k) {
    auto b = static_cast<uint8_t>(s[i + k]);
    check((b & 0xC0) == 0x80);
    cp = cp << 6 | (b & 0x3Fu);
  }
  static constexpr char32_t MIN[4] = {0, 0x80, 0x800, 0x10000};
  check(cp >= MIN[n] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF));
  check(cp < 0x80 || cp > 0x9F);
  return i + n + 1;
}

void check_terminal_safe(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<uint8_t>(s[i]);
    if (b == 0x1B) {
      i = csi_end(s, i);
    } else if (b == '\r') {
      ++i;  // column 0 on a row the renderer is sure of
    } else if (b < 0x20 || b == 0x7F) {
      std::abort();
    } else if (b < 0x80) {
      ++i;
    } else {
      i = utf8_end(s, i);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  pc::reset_machine();
  pc::Machine& m = pc::machine();
  pc::term::Renderer renderers[] = {pc::term::Renderer(ColourMode::truecolor),
                                    pc::term::Renderer(ColourMode::xterm256),
                                    pc::term::Renderer(ColourMode::ansi16)};
  std::string out;

  while (in.remaining_bytes() > 0) {
    bool cursor_override = false;
    int cursor_col = 0, cursor_row = 0;
    switch (in.ConsumeIntegralInRange(0, 9)) {
      case 0:
      case 1:
      case 2: {
        auto bytes = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(1, 64));
        for (uint8_t b : bytes) pc::console_put(m.console, m.video, b);
        break;
      }
      case 3: {  // a run of raw cells: character and attribute bytes alike
        auto at = in.ConsumeIntegralInRange<size_t>(0, pc::VIDEO_BYTES - 1);
        auto bytes = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(1, 160));
        for (size_t k = 0; k < bytes.size() && at + k < pc::VIDEO_BYTES; ++k)
          m.video.mem[at + k] = bytes[k];
        break;
      }
      case 4: {
        m.dac.select_write(in.ConsumeIntegral<uint8_t>());
        for (int k = 0; k < 3; ++k) m.dac.write_data(in.ConsumeIntegral<uint8_t>());
        break;
      }
      case 5:
        m.video.cursor_start = in.ConsumeIntegral<uint8_t>();
        break;
      case 6: {  // sizes from unanswered (0, negative) to huge
        auto& r = renderers[in.ConsumeIntegralInRange(0, 2)];
        int cols = in.ConsumeIntegralInRange(-2, 400);
        int rows = in.ConsumeIntegralInRange(-2, 200);
        if (in.ConsumeBool()) cols = in.ConsumeIntegral<int>();
        r.resize(cols, rows);
        break;
      }
      case 7:
        renderers[in.ConsumeIntegralInRange(0, 2)].invalidate();
        break;
      case 8:  // a frame whose cursor lies off the screen
        cursor_override = true;
        cursor_col = in.ConsumeIntegral<int>();
        cursor_row = in.ConsumeIntegral<int>();
        break;
      default:
        break;
    }

    pc::term::Frame f = pc::term::capture(m);
    if (cursor_override) {
      f.cursor_col = cursor_col;
      f.cursor_row = cursor_row;
    }
    for (auto& r : renderers) {
      out.clear();
      r.render(f, out);
      check_terminal_safe(out);
    }
  }
  // The terminal shows the last frame already: nothing more to send.
  pc::term::Frame f = pc::term::capture(m);
  for (auto& r : renderers) {
    out.clear();
    r.render(f, out);
    check_terminal_safe(out);
    out.clear();
    r.render(f, out);
    check(out.empty());
  }
  return 0;
}
