/*
 * Keeps the colour registers behind an index-then-data protocol: selecting an index restarts its
 * component counter, and three data accesses cover red, green and blue before the index advances.
 * Reads and writes have separate indices and counters.
 */
#include "dac.h"

namespace pc {

Rgb6 default_palette_entry(int index) {
  // Index 20 (binary 010100) has bits 2 and 4 set, giving red 42, green 21, blue 0: brown.
  auto level = [index](int hi_bit, int lo_bit) {
    return static_cast<uint8_t>(((index >> hi_bit) & 1) * 42 + ((index >> lo_bit) & 1) * 21);
  };
  return {level(2, 5), level(1, 4), level(0, 3)};
}

uint8_t dac_index_of_colour(int colour) {
  static constexpr uint8_t map[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  return map[colour & 15];
}

Dac::Dac() {
  for (int i = 0; i < 256; ++i) entry[i] = i < 64 ? default_palette_entry(i) : Rgb6{0, 0, 0};
}

void Dac::select_write(uint8_t index) {
  write_index = index;
  write_component = 0;
  reading = false;
}

void Dac::select_read(uint8_t index) {
  read_index = index;
  read_component = 0;
  reading = true;
}

void Dac::write_data(uint8_t value) {
  // Components wait in the latch, so an entry never changes until its third write.
  latch[write_component] = value & 0x3F;  // the DAC keeps 6 bits
  if (++write_component == 3) {
    entry[write_index] = {latch[0], latch[1], latch[2]};
    // The 8-bit index wraps from 255 to 0.
    ++write_index;
    write_component = 0;
    ++writes;
  }
}

uint8_t Dac::read_data() {
  const Rgb6& e = entry[read_index];
  uint8_t v = read_component == 0 ? e.r : read_component == 1 ? e.g : e.b;
  if (++read_component == 3) {
    ++read_index;
    read_component = 0;
  }
  return v;
}

}  // namespace pc
