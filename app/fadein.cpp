// The prompt reveal: blue, light blue, then white, 50 ms apart.
#include "pc.h"
#include "velkapp.h"

namespace velkapp {

int size(const char* str) {
  int n = 0;
  while (str[n] != 0) ++n;
  return n;
}

// Backspaces change no cell, so the prompt stays visible in its old colour
// through each wait and is only recoloured by the next print over it.
static void back_over(int n) {
  for (int i = 0; i < n; ++i) pc::printf("%c", 8);
}

void fadein(const char* str) {
  int n = size(str);
  pc::printf("%c[0;34m%s", 27, str);
  back_over(n);
  pc::delay(50);
  pc::printf("%c[1;34m%s", 27, str);
  back_over(n);
  pc::delay(50);
  pc::printf("%c[1;37m%s", 27, str);
}

}  // namespace velkapp
