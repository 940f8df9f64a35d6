// The PC services, over the one machine and its host.
#include "pc.h"

#include <cstdarg>
#include <cstdlib>
#include <new>
#include <vector>

#include "host.h"
#include "machine.h"

namespace pc {
namespace {

Machine the_machine;
Host* the_host = nullptr;

void present() {
  if (the_host) the_host->present(the_machine);
}

// Works by length, not by terminator, so a NUL formatted with "%c" reaches the console as a drawn
// cell.
void put_bytes(const char* data, size_t n) {
  Machine& m = the_machine;
  for (size_t i = 0; i < n; ++i) {
    auto b = static_cast<uint8_t>(data[i]);
    if (b == '\n') console_put(m.console, m.video, '\r');  // text mode
    console_put(m.console, m.video, b);
  }
}

}  // namespace

Machine& machine() { return the_machine; }

// Rebuilds the machine in the same storage, so the address machine() returns does not change. The
// installed host is kept.
void reset_machine() {
  the_machine.~Machine();
  new (&the_machine) Machine();
}

void set_host(Host* h) { the_host = h; }
Host* host() { return the_host; }

int printf(const char* fmt, ...) {
  char small[1024];
  va_list ap;
  va_start(ap, fmt);
  va_list again;
  // The first vsnprintf uses up ap, so a second pass over the arguments needs its own copy.
  va_copy(again, ap);
  int n = std::vsnprintf(small, sizeof small, fmt, ap);
  va_end(ap);
  if (n < 0) {
    va_end(again);
    return n;
  }
  // n excludes the terminator: 1023 bytes still fit in small, while 1024 would be cut short and
  // take the second pass.
  if (static_cast<size_t>(n) < sizeof small) {
    put_bytes(small, static_cast<size_t>(n));
  } else {
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), fmt, again);
    put_bytes(big.data(), static_cast<size_t>(n));
  }
  va_end(again);
  return n;
}

int getch() {
  Machine& m = the_machine;
  if (m.keyboard.empty()) {
    if (!the_host) {
      std::fputs("getch: no keys and no host\n", stderr);
      std::abort();
    }
    // The screen is shown before blocking, so a prompt just printed is visible while the program
    // waits.
    present();
    the_host->wait_key(m);
  }
  return m.keyboard.pop();
}

int kbhit() {
  Machine& m = the_machine;
  if (the_host) {
    // Presenting here keeps the display current in a program that loops on kbhit.
    present();
    the_host->poll_keys(m);
    if (m.keyboard.empty() && the_host->key_pending()) return 1;
  }
  return m.keyboard.empty() ? 0 : 1;
}

void delay(unsigned ms) {
  if (!the_host) return;
  // The deadline is fixed before presenting, so time spent drawing counts towards the delay.
  // Widening ms first keeps the product from overflowing 32 bits, which would happen from 4295 ms.
  uint64_t deadline = the_host->now_ns() + uint64_t{ms} * 1'000'000u;
  present();
  the_host->wait_until(the_machine, deadline);
}

void clrscr() {
  Video& v = the_machine.video;
  v.fill(the_machine.startup_attr);
  v.col = v.row = 0;
}

unsigned char* video() { return the_machine.video.mem; }

int int86(int intno, const REGS* in, REGS* out) {
  // Working on a copy lets in and out point to the same block.
  REGS r = *in;
  Video& v = the_machine.video;
  if (intno == 0x10) {
    switch (r.h.ah) {
      case 0x01:  // set cursor shape
        v.cursor_start = r.h.ch;
        v.cursor_end = r.h.cl;
        break;
      case 0x02:  // set cursor position; page 0 is the only page
        // A request for another page leaves the cursor where it is.
        if (r.h.bh == 0) {
          // The program passes its values unchecked; the cursor stays on the screen.
          v.row = r.h.dh < ROWS ? r.h.dh : ROWS - 1;
          v.col = r.h.dl < COLS ? r.h.dl : COLS - 1;
        }
        break;
      case 0x03:  // read cursor position and shape
        r.h.ch = v.cursor_start;
        r.h.cl = v.cursor_end;
        r.h.dh = static_cast<uint8_t>(v.row);
        r.h.dl = static_cast<uint8_t>(v.col);
        break;
      default:
        break;
    }
  }
  *out = r;
  return r.x.ax;
}

void outp(unsigned port, uint8_t value) {
  Dac& d = the_machine.dac;
  switch (port) {
    case 0x3C7: d.select_read(value); break;
    case 0x3C8: d.select_write(value); break;
    case 0x3C9: d.write_data(value); break;
    default: break;  // 3CAh and the rest: nothing listens
  }
}

// The low byte goes first, so a word written to 3C8h selects an entry with its low byte and then
// sends its high byte to 3C9h as the red component.
void outpw(unsigned port, uint16_t value) {
  outp(port, static_cast<uint8_t>(value & 0xFF));
  outp(port + 1, static_cast<uint8_t>(value >> 8));
}

uint8_t inp(unsigned port) {
  Dac& d = the_machine.dac;
  switch (port) {
    case 0x3C7: return d.reading ? 0x03 : 0x00;  // DAC state: read or write mode
    case 0x3C8: return d.write_index;
    case 0x3C9: return d.read_data();
    default: return 0;
  }
}

uint16_t inpw(unsigned port) {
  // Separate statements fix the order, which matters because reading 3C9h advances the DAC's
  // component counter.
  uint8_t lo = inp(port);
  uint8_t hi = inp(port + 1);
  return static_cast<uint16_t>(lo | (hi << 8));
}

}  // namespace pc
