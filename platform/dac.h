// The VGA DAC: 256 colour registers of three 6-bit components, reached
// through the read index (3C7h), write index (3C8h) and data (3C9h) ports.
#pragma once

#include <cstdint>

namespace pc {

struct Rgb6 {
  uint8_t r, g, b;  // 0..63 each
};

struct Dac {
  Rgb6 entry[256];
  uint8_t read_index = 0, write_index = 0;
  int read_component = 0, write_component = 0;  // 0 red, 1 green, 2 blue
  uint8_t latch[3] = {0, 0, 0};                 // components written so far
  bool reading = false;  // the last index selected was the read index
  uint32_t writes = 0;  // counts committed entries: lets a host skip idle frames

  Dac();  // the standard 64-colour text palette in 0..63, black above

  void select_write(uint8_t index);
  void select_read(uint8_t index);
  void write_data(uint8_t value);  // commits and advances after every third
  uint8_t read_data();             // advances after every third
};

// Text attribute colour (0..15) to its DAC entry in the standard text-mode
// attribute palette: 0..5, 20, 7, 56..63.
uint8_t dac_index_of_colour(int colour);

// The default 64-colour palette: bits 0..2 give 2/3 of blue, green, red and
// bits 3..5 add 1/3 of them.
Rgb6 default_palette_entry(int index);

}  // namespace pc
