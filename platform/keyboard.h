// The BIOS keyboard buffer, as getch sees it: an ordinary key is one byte,
// an extended key is 0 followed by its scan code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace pc {

struct Keyboard {
  std::deque<uint8_t> bytes;

  void push_char(uint8_t code) { bytes.push_back(code); }
  void push_extended(uint8_t scan) {
    bytes.push_back(0);
    bytes.push_back(scan);
  }
  bool empty() const { return bytes.empty(); }
  uint8_t pop() {
    uint8_t b = bytes.front();
    bytes.pop_front();
    return b;
  }
};

// Scan codes of the extended keys.
namespace scan {
constexpr uint8_t F1 = 59, F10 = 68, HOME = 71, UP = 72, PGUP = 73, LEFT = 75, RIGHT = 77,
                  END = 79, DOWN = 80, PGDN = 81, INS = 82, DEL = 83, F11 = 133, F12 = 134;
}

}  // namespace pc
