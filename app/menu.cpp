// The program's flow: the menu, the dispatch to the forms, the end screen.
#include <cstring>

#include "fade.h"
#include "pc.h"
#include "screens.h"
#include "velkapp.h"

namespace velkapp {

namespace {

// Marker redraw for each selection, indexed by loc - 1. Columns: the row of
// the first unselected marker (drawn after setting dark grey), the row of the
// second (drawn in the colour the first left), the row of the selected one
// (drawn bright green).
struct MarkerDraws {
  char dim_first, dim_second, lit;
};
constexpr MarkerDraws markers[3] = {
    {17, 18, 16},  // 1: Ansi Artist
    {16, 18, 17},  // 2: Courier
    {16, 17, 18},  // 3: Distro Site
};

constexpr char MARKER_COL = 28;

}  // namespace

int main() {
  int loc = 1;
  char key;
  unsigned char* screen = pc::video();

  for (;;) {
    // Menu set-up: whatever is up fades away, the menu fades in.
    GetPalette(vpal);
    nocursor();
    FadeOut(9);
    pc::clrscr();
    std::memcpy(screen, APPANSI, 4000);
    FadeIn(9);

    for (;;) {
      const MarkerDraws& m = markers[loc - 1];
      locate(MARKER_COL, m.dim_first);
      pc::printf("%c[1;30m%c", 27, 254);
      locate(MARKER_COL, m.dim_second);
      pc::printf("%c", 254);
      locate(MARKER_COL, m.lit);
      pc::printf("%c[1;32m%c", 27, 254);

      key = static_cast<char>(pc::getch());
      if (key == 27) {
        FadeOut(9);
        pc::clrscr();
        std::memcpy(screen, END, 4000);
        FadeIn(9);
        anykey();
        FadeOut(9);
        yescursor();
        pc::clrscr();
        FadeIn(0);
        return 0;  // the key that left the end screen stays unread
      }
      if (key == 13) break;
      if (key == 0) {
        key = static_cast<char>(pc::getch());
        if (key == 80) ++loc;
        if (key == 72) --loc;
        if (loc < 1) loc = 3;
        if (loc > 3) loc = 1;
      }
    }

    FadeOut(9);
    yescursor();
    pc::clrscr();
    FadeIn(0);
    switch (loc) {
      case 1: art(); break;
      case 2: courier(); break;
      case 3: dist(); break;
    }
  }
}

}  // namespace velkapp
