// PLACEHOLDER until the forms arrive: each form shows an empty screen for a
// key and returns.
#include "pc.h"
#include "velkapp.h"

namespace velkapp {

static void placeholder_form() {
  pc::clrscr();
  pc::getch();
}

void art() { placeholder_form(); }
void courier() { placeholder_form(); }
void dist() { placeholder_form(); }

}  // namespace velkapp
