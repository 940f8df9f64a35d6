// Random key streams through the field editor and the comment editor. The
// first byte picks the editor and max, the rest are keys, ended by Esc. The
// editors must store nothing past their field, keep the console cursor on
// the screen, stop at the first Enter or Esc they read as a key, and leave
// in the field only bytes the keys stored, spaces and (comments) line breaks.
// The cursor index itself is asserted inside the shared key loop.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "machine.h"
#include "script_host.h"
#include "velkapp.h"

namespace {

constexpr size_t GUARD = 32;         // sentinel bytes after the caller's buffer
constexpr uint8_t SENTINEL = 0xA5;   // also in every field before the zero fill

struct Choice {
  bool comments;
  short max;
};

// Field editor: max 1..127. Comment editor: 1..64 one by one for the edge
// cases near the start, then spread up to the forms' 1920.
Choice choose(uint8_t b) {
  if (b < 128) return {false, static_cast<short>(1 + b % 127)};
  int k = b - 128;
  if (k < 64) return {true, static_cast<short>(k + 1)};
  return {true, static_cast<short>(1920 - (127 - k) * 29)};
}

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const Choice pick = choose(data[0]);
  const auto max = static_cast<size_t>(pick.max);
  std::vector<uint8_t> keys(data + 1, data + size);
  // Two Esc bytes: if the stream ends on the 0 of an extended key, the
  // first is read as its scan code and the second ends editing.
  keys.push_back(27);
  keys.push_back(27);

  // Where the editor must stop: the first Esc (or, in the field editor,
  // Enter) read as a key, not as the scan code of an extended key.
  size_t stop = 0;
  int expected = 3;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == 0) {
      ++i;
      continue;
    }
    if (keys[i] == 27 || (!pick.comments && keys[i] == 13)) {
      stop = i;
      expected = keys[i] == 13 ? 13 : 3;
      break;
    }
  }
  bool typed[256] = {};
  for (size_t i = 0; i < stop; ++i) typed[keys[i]] = true;

  pc::ScriptHost host;
  pc::Machine& m = pc::machine();
  for (uint8_t k : keys) host.key(k);
  host.on_present = [](const pc::Machine& mm) {
    check(mm.video.col >= 0 && mm.video.col < pc::COLS && mm.video.row >= 0 &&
          mm.video.row < pc::ROWS);
  };

  // The field editor's caller provides max + 1 bytes, the comment editor's
  // max; the sentinels after that must survive.
  const size_t owned = pick.comments ? max : max + 1;
  std::vector<char> buf(owned + GUARD);
  std::memset(buf.data(), SENTINEL, buf.size());

  char result = 0;
  try {
    result = pick.comments ? velkapp::input2(buf.data(), pick.max)
                           : velkapp::input(buf.data(), pick.max);
  } catch (const pc::ScriptExhausted&) {
    std::abort();  // the editor read past the Esc that must end it
  }

  check(result == expected);
  check(m.keyboard.bytes.size() + host.keys_left() == keys.size() - stop - 1);
  check(m.video.col >= 0 && m.video.col < pc::COLS && m.video.row >= 0 && m.video.row < pc::ROWS);

  for (size_t i = owned; i < buf.size(); ++i) check(static_cast<uint8_t>(buf[i]) == SENTINEL);
  if (!pick.comments) {
    // Index max: untouched, or the 0 of an Enter with the field full.
    auto at_max = static_cast<uint8_t>(buf[max]);
    check(at_max == SENTINEL || (at_max == 0 && result == 13));
  }
  for (size_t i = 0; i < max; ++i) {
    auto b = static_cast<uint8_t>(buf[i]);
    bool line_break = pick.comments && (b == 13 || b == 10);
    check(b == 0 || b == 32 || line_break || typed[b]);
  }
  return 0;
}
