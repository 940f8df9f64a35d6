// Real frames, recorded from the program's routines on the script host.
#pragma once

#include <vector>

#include "renderer.h"

namespace bench {

struct Workload {
  pc::term::Frame before;               // what the terminal shows at the start
  std::vector<pc::term::Frame> frames;  // each distinct frame that follows
};

Workload fade_workload();     // the menu faded out and in again
Workload marquee_workload();  // one cycle of the end screen's marquee
Workload typing_workload();   // a full 1920-byte comment typed key by key

}  // namespace bench
