// The end screen's wait: a light-blue highlight sweeping over
// " Press Any Key To Continue" on row 13 until a key is waiting.
#include <cstring>

#include "pc.h"
#include "velkapp.h"

namespace velkapp {

void anykey() {
  char str[27];
  std::memcpy(str, " Press Any Key To Continue", 27);  // the NUL included
  char loc;

  locate(24, 13);
  pc::printf("%c[1;34m= %c[1;30m%s %c[1;34m=", 27, 27, str, 27);

  // str[i] belongs in column 26 + i. kbhit only looks: the key stays waiting.
  for (;;) {
    for (loc = 1; loc <= 25; ++loc) {
      if (pc::kbhit()) return;
      locate(static_cast<char>(loc + 25), 13);
      pc::printf("%c[1;30m%c", 27, str[loc - 1]);
      locate(static_cast<char>(loc + 26), 13);
      pc::printf("%c[1;34m%c", 27, str[static_cast<int>(loc)]);
      pc::delay(15);
    }
    for (loc = 25; loc >= 1; --loc) {
      if (pc::kbhit()) return;
      // The first backward step writes str[26], the NUL: a blank in column 52.
      locate(static_cast<char>(loc + 27), 13);
      pc::printf("%c[1;30m%c", 27, str[loc + 1]);
      locate(static_cast<char>(loc + 26), 13);
      pc::printf("%c[1;34m%c", 27, str[static_cast<int>(loc)]);
      pc::delay(15);
    }
  }
}

}  // namespace velkapp
