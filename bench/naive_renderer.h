// A naive renderer for comparison: every frame redrawn in full.
#pragma once

#include <string>

#include "renderer.h"

namespace bench {

void naive_render(const pc::term::Frame& f, pc::term::ColourMode mode, std::string& out);

}  // namespace bench
