// The real terminal: its modes, its size, the sequences that take the screen
// and give it back, and writing that survives signals.
#pragma once

#include <termios.h>

#include <cstddef>
#include <string_view>

namespace pc::term {

// The alternate screen (CSI ?1049h), so the shell's screen comes back at the end.
constexpr std::string_view TAKE_SCREEN = "\x1b[?1049h";

// Gives the screen back from any state a frame may have left it in. CAN
// first: it abandons a sequence that a signal cut off in the middle of a
// frame. Then end synchronized output (the frame's CSI ?2026h may be the
// part that got out), SGR 0, show the cursor (DECTCEM), and leave the
// alternate screen, which puts back the cursor and screen as found.
constexpr std::string_view GIVE_BACK_SCREEN = "\x18\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?1049l";

// The modes the program runs the terminal in: what cfmakeraw gives (no echo,
// no line editing, no signals from keys, no flow control, no CR/NL
// translation on input or output, 8-bit characters), reading at least one byte.
termios raw_modes(termios found);

// tcsetattr with TCSANOW, retried on EINTR; never TCSAFLUSH, which would
// throw away keys typed ahead. Async-signal-safe.
bool set_modes(int fd, const termios& t);

// Writes all of data, through partial writes and EINTR. False when the
// terminal is gone (EIO, hangup) or will not take it. Async-signal-safe.
bool write_all(int fd, const char* data, size_t n);
inline bool write_all(int fd, std::string_view s) { return write_all(fd, s.data(), s.size()); }

struct TermSize {
  int cols = 0, rows = 0;  // 0: the terminal does not say
};
TermSize window_size(int fd);

}  // namespace pc::term
