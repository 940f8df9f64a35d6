// The whole state of the emulated PC, readable by hosts and tests.
#pragma once

#include <cstdint>

#include "console.h"
#include "dac.h"
#include "keyboard.h"
#include "video.h"

namespace pc {

class Host;

struct Machine {
  Video video;          // text video memory and the hardware cursor
  Console console;      // the console driver's state (current colour, parser)
  Dac dac;              // the VGA colour registers
  Keyboard keyboard;    // the BIOS keyboard buffer of PC key codes
  uint8_t startup_attr = 0x07;  // attribute clrscr fills with
};

// The one machine. reset_machine() puts it back to power-on state (tests).
Machine& machine();
void reset_machine();

// The host that shows the machine and feeds it keys and time. Without one,
// waits return at once and getch on an empty buffer aborts.
void set_host(Host* host);
Host* host();

}  // namespace pc
