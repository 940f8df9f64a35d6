#include "workloads.h"

#include <cstring>

#include "fade.h"
#include "machine.h"
#include "pc.h"
#include "screens.h"
#include "script_host.h"
#include "velkapp.h"

namespace bench {
namespace {

bool same(const pc::term::Frame& a, const pc::term::Frame& b) {
  return std::memcmp(a.cells, b.cells, sizeof a.cells) == 0 &&
         std::memcmp(a.colour, b.colour, sizeof a.colour) == 0 && a.cursor_col == b.cursor_col &&
         a.cursor_row == b.cursor_row && a.cursor_visible == b.cursor_visible;
}

// Records the frames the host is asked to present. The marquee presents twice
// a step (kbhit, then delay) with nothing drawn between: drop_repeats keeps
// one frame a step.
void record(pc::ScriptHost& host, Workload& w, bool drop_repeats) {
  w.before = pc::term::capture(pc::machine());
  host.on_present = [&w, drop_repeats](const pc::Machine& m) {
    pc::term::Frame f = pc::term::capture(m);
    const pc::term::Frame& last = w.frames.empty() ? w.before : w.frames.back();
    if (!drop_repeats || !same(f, last)) w.frames.push_back(f);
  };
}

}  // namespace

Workload fade_workload() {
  Workload w;
  pc::ScriptHost host;
  std::memcpy(pc::video(), velkapp::APPANSI, 4000);
  velkapp::nocursor();
  velkapp::GetPalette(velkapp::vpal);
  record(host, w, false);
  velkapp::FadeOut(9);
  velkapp::FadeIn(9);
  return w;
}

Workload marquee_workload() {
  Workload w;
  pc::ScriptHost host;
  std::memcpy(pc::video(), velkapp::END, 4000);
  velkapp::nocursor();
  host.at(50 * 15).key(' ');  // one full cycle: 50 steps of 15 ms
  velkapp::locate(24, 13);
  pc::printf("%c[1;34m= %c[1;30m Press Any Key To Continue %c[1;34m=", 27, 27, 27);
  record(host, w, true);
  velkapp::anykey();
  return w;
}

Workload typing_workload() {
  Workload w;
  pc::ScriptHost host;
  pc::clrscr();
  velkapp::fadein("Comments to the Staff: ");
  // One key a millisecond, so that each is read from an empty buffer and shown.
  uint64_t t = host.clock;
  for (int i = 0; i < 1920; ++i) host.at(++t).key(static_cast<uint8_t>('a' + i % 26));
  static char blah[1921];
  record(host, w, false);
  host.at(++t).key(27);
  velkapp::input2(blah, 1920);
  w.frames.pop_back();  // the frame shown while waiting for Esc: the last key's again
  return w;
}

}  // namespace bench
