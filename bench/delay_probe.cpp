// Timing probe for the live host's delay: the program's fades, paced by
// pc::delay, on a real terminal. A fade is 63 steps of delay(9) and should
// take 63 x 9 = 567 ms of wall time, each delay counting from its call with
// the frame drawn inside it. Run it in a terminal; it prints after giving
// the terminal back.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "colour.h"
#include "fade.h"
#include "machine.h"
#include "pc.h"
#include "screens.h"
#include "terminal_host.h"

namespace {

double ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("delay_probe: run it in a terminal\n", stderr);
    return 1;
  }
  constexpr int ROUNDS = 5;
  double bare[ROUNDS], fades[ROUNDS];
  {
    pc::term::TerminalHost host(STDIN_FILENO, STDOUT_FILENO, pc::term::colour_mode_from_environment());
    pc::set_host(&host);
    std::memcpy(pc::video(), velkapp::APPANSI, 4000);
    velkapp::GetPalette(velkapp::vpal);
    for (int r = 0; r < ROUNDS; ++r) {
      auto t0 = std::chrono::steady_clock::now();
      for (int i = 0; i < 63; ++i) pc::delay(9);
      bare[r] = ms_since(t0);
      t0 = std::chrono::steady_clock::now();
      velkapp::FadeOut(9);
      velkapp::FadeIn(9);
      fades[r] = ms_since(t0) / 2;
    }
    pc::set_host(nullptr);
  }
  for (int r = 0; r < ROUNDS; ++r)
    std::printf("63 x delay(9): %6.1f ms   one fade (63 steps, each drawn): %6.1f ms   (ideal 567)\n",
                bare[r], fades[r]);
  return 0;
}
