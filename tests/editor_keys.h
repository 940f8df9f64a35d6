// Key scripts for the editors as the keyboard delivers them: an extended key
// is a 0 followed by its scan code, so a script is just a byte string.
#pragma once

#include <string>

#include "keyboard.h"

namespace testing_support {

inline std::string ext(unsigned char scan) { return std::string{'\0', static_cast<char>(scan)}; }

inline const std::string ENTER = "\r", ESC = "\x1b", BS = "\b";
inline const std::string LEFT = ext(pc::scan::LEFT), RIGHT = ext(pc::scan::RIGHT),
                         HOME = ext(pc::scan::HOME), END = ext(pc::scan::END),
                         UP = ext(pc::scan::UP), DOWN = ext(pc::scan::DOWN);

}  // namespace testing_support
