// The file service. Names arrive in code page 437, as typed on the PC; host
// file names are taken to be UTF-8 (the Linux convention), so bytes 128..255
// become the UTF-8 of their glyphs (an e-acute typed as 130 names a file
// "é"). Bytes below 128 pass unchanged: the name is otherwise used exactly as
// typed, with no extension added and no check made.
#include <string>

#include "cp437.h"
#include "pc.h"

namespace pc {

std::FILE* fopen(const char* name, const char* mode) {
  std::string host_name;
  for (const char* p = name; *p; ++p) {
    auto b = static_cast<uint8_t>(*p);
    if (b < 128) {
      host_name += static_cast<char>(b);
    } else {
      char utf8[4];
      host_name.append(utf8, utf8_encode(cp437_to_unicode(b), utf8));
    }
  }
  return std::fopen(host_name.c_str(), mode);
}

}  // namespace pc
