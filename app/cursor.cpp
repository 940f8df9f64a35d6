// locate, nocursor, yescursor: thin wrappers over int 10h on page 0.
#include "pc.h"
#include "velkapp.h"

namespace velkapp {

void locate(char x, char y) {
  pc::REGS r{};
  r.h.ah = 0x02;
  r.h.bh = 0;
  r.h.dh = static_cast<unsigned char>(y);  // unchecked, as the BIOS takes it
  r.h.dl = static_cast<unsigned char>(x);
  pc::int86(0x10, &r, &r);
}

// Reads the shape (03h), applies f to the start line, writes it back (01h).
template <typename F>
static void reshape(F f) {
  pc::REGS r{};
  r.h.ah = 0x03;
  r.h.bh = 0;
  pc::int86(0x10, &r, &r);
  r.h.ch = f(r.h.ch);
  r.h.ah = 0x01;
  r.h.al = 3;  // the video mode, passed along as the BIOS expects
  pc::int86(0x10, &r, &r);
}

void nocursor() {
  reshape([](unsigned char start) { return static_cast<unsigned char>(start | 0x20); });
}

void yescursor() {
  reshape([](unsigned char start) { return static_cast<unsigned char>(start & 0x1F); });
}

}  // namespace velkapp
