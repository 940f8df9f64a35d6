// Signals while the program holds the terminal. Handlers give the terminal
// back on every fatal signal and on a stop; otherwise they only set flags
// and wake the host through a self-pipe.
#pragma once

#include <signal.h>
#include <termios.h>

#include <string_view>

namespace pc::term::signals {

// What a handler needs to give the terminal back. The strings must outlive
// the installation (string literals do).
struct Restore {
  int in_fd = -1, out_fd = -1;
  termios found{};            // the modes as found
  std::string_view give_back;  // written to out_fd
};

// Installs the handlers for SIGTERM, SIGHUP, SIGINT, SIGQUIT, the crash
// signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT), SIGTSTP, SIGCONT and
// SIGWINCH. False if the self-pipe cannot be made.
bool install(const Restore& r);
// Back to the default dispositions; a signal held back meanwhile is
// delivered then.
void uninstall();

// Whether the handlers must give the terminal back: true while it is in the
// program's modes. Call with handled signals blocked (see Block).
void set_taken(bool taken);
// Whether the terminal is in the program's modes now (a stop gives it back).
bool taken();

// Readable when a signal has come in; drain() empties it.
int wake_fd();
void drain();

// SIGWINCH since the last call.
bool take_resized();
// A continue (after SIGTSTP gave the terminal back, or after SIGSTOP) since
// the last call: the terminal needs taking again and a full redraw.
bool take_resumed();

// Holds the handled signals back for its lifetime, so that giving the
// terminal back or taking it again is never torn by a handler.
class Block {
 public:
  Block();
  ~Block();
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;

 private:
  sigset_t old_;
};

// Holds back only SIGTSTP: a stop in the middle of a frame would leave the
// rest of it to land on the shell's screen.
class HoldStop {
 public:
  HoldStop();
  ~HoldStop();
  HoldStop(const HoldStop&) = delete;
  HoldStop& operator=(const HoldStop&) = delete;

 private:
  sigset_t old_;
};

}  // namespace pc::term::signals
