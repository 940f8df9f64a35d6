// The PC the program expects: console output, keyboard, timer, text video
// memory, BIOS video services and the VGA ports. The program calls these with
// an explicit pc:: prefix; a host (live terminal or test script) stands behind
// them.
#pragma once

#include <cstdint>
#include <cstdio>

namespace pc {

// Console output through the console driver, in text mode: each line feed
// goes out as CR LF. "%c" with 0 sends a NUL byte. Returns the bytes formatted.
int printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Blocks until a key is waiting and removes it: the character code, or 0 and
// then (on the next call) the scan code of an extended key.
int getch();

// Non-zero while a key is waiting; never removes it.
int kbhit();

// Waits ms milliseconds, counted from the call.
void delay(unsigned ms);

// Blanks every cell in the start-up attribute and homes the cursor; the
// console's current colour is kept.
void clrscr();

// Text video memory at B800h:0000h, 4000 bytes: character, attribute per cell.
unsigned char* video();

// Register block for int86, laid out as on the 8086: AX = AH:AL and so on.
struct WORDREGS {
  uint16_t ax, bx, cx, dx, si, di, cflag;
};
struct BYTEREGS {
  uint8_t al, ah, bl, bh, cl, ch, dl, dh;
};
union REGS {
  WORDREGS x;
  BYTEREGS h;
};

// Software interrupt. Only 10h (video) services 01h, 02h and 03h on page 0
// are provided; anything else returns the registers unchanged.
int int86(int intno, const REGS* in, REGS* out);

// I/O ports. The VGA DAC answers at 3C7h, 3C8h and 3C9h; a 16-bit access
// touches port and port + 1.
void outp(unsigned port, uint8_t value);
void outpw(unsigned port, uint16_t value);
uint8_t inp(unsigned port);
uint16_t inpw(unsigned port);

// The file service. The name is in code page 437, as typed; see files.cpp
// for how it becomes a host file name.
std::FILE* fopen(const char* name, const char* mode);

}  // namespace pc
