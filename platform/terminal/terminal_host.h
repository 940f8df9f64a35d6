// The live host: shows the machine on the real terminal and feeds it the
// keys typed there. Single-threaded; every wait sleeps in poll().
//
// Keys are read lazily: bytes stay in the terminal until getch needs a key,
// and kbhit only asks whether any are there. So the key that ends the
// program's last kbhit loop is still waiting for the shell afterwards, as
// it would be on the PC. The other side of this: bytes that decode to no key
// (an unknown sequence) still make kbhit true. So at the end screen a
// terminal reply nobody asked for (a focus report from a terminal another
// program left in focus mode, a late cursor or colour report) ends the
// marquee as a key would, and its bytes are left for the shell, which would
// have received them anyway had they come a moment later. Telling such bytes
// from a key means reading them, and a key read must then be pushed back for
// the shell with TIOCSTI, which kernels may refuse (dev.tty.legacy_tiocsti =
// 0, or not the controlling terminal); keeping the key for the shell weighs
// more. In getch (menu, editors) replies are decoded and dropped.
#pragma once

#include <termios.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "host.h"
#include "input_decoder.h"
#include "renderer.h"

namespace pc::term {

// The terminal went away under the program: end of input, EIO or a hangup
// on reading, or a write the terminal refuses. The terminal has been given
// back (as far as it still exists) when this is thrown.
struct TerminalLost : std::runtime_error {
  TerminalLost() : std::runtime_error("the terminal has gone away") {}
};

class TerminalHost : public Host {
 public:
  // The program's exit status when the terminal goes away under it.
  static constexpr int LOST_TERMINAL_STATUS = 1;

  // Takes over the terminal: raw modes on in_fd, the alternate screen on
  // out_fd, signal handlers that give it back. Throws std::runtime_error
  // (with the reason) if the terminal's modes cannot be read or set.
  TerminalHost(int in_fd, int out_fd, ColourMode mode);
  ~TerminalHost() override;  // release()
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  // Gives the terminal back as found, keys typed ahead included. Idempotent.
  void release();

  void present(const Machine& m) override;
  void poll_keys(Machine& m) override;
  bool key_pending() override;
  void wait_key(Machine& m) override;
  void wait_until(Machine& m, uint64_t deadline_ns) override;
  uint64_t now_ns() override;

 private:
  void take();
  void apply_signals();
  void read_keys(Machine& m);
  void expire_keys(Machine& m);
  [[noreturn]] void lost_terminal();

  int in_, out_;
  termios found_{};
  termios raw_{};
  bool installed_ = false;
  Renderer renderer_;
  InputDecoder decoder_;
  std::string out_buf_;
  std::vector<uint8_t> keys_;
};

}  // namespace pc::term
