// The program's entry: takes the terminal, runs the program on the emulated
// PC, shows its last state and gives the terminal back.
#include <unistd.h>

#include <cstdio>
#include <exception>

#include "colour.h"
#include "machine.h"
#include "terminal_host.h"
#include "velkapp.h"

int main() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("velkapp: standard input and output must be a terminal\n", stderr);
    return 1;
  }
  try {
    pc::term::TerminalHost host(STDIN_FILENO, STDOUT_FILENO, pc::term::colour_mode_from_environment());
    pc::set_host(&host);
    int status = velkapp::main();
    host.present(pc::machine());
    pc::set_host(nullptr);
    host.release();
    return status;
  } catch (const pc::term::TerminalLost&) {
    // Hangup or end of input. Returning (not aborting) lets the C library
    // flush and close an application file that was being written.
    pc::set_host(nullptr);
    std::fputs("velkapp: the terminal has gone away\n", stderr);
    return pc::term::TerminalHost::LOST_TERMINAL_STATUS;
  } catch (const std::exception& e) {
    pc::set_host(nullptr);
    std::fprintf(stderr, "velkapp: %s\n", e.what());
    return 1;
  }
}
