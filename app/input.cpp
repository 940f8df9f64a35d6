// The two in-place editors: input, one field of max bytes ended by Enter or
// Esc, and input2, the multi-line comment block ended by Esc only. They share
// one key loop; only Enter, the width of the cursor count and the result
// differ.
//
// Keys are tested in the order 13, 8, 27, 0; after a 0 the scan code in the
// order 75, 77, 71, 79. A refused key is dropped without output.
//
//   Key         Refused when  Buffer                        Echo              c after
//   Enter       (per editor, below)
//   Esc         never         -                             -                 ends editing
//   Backspace   c == 0        str[c - 1] = ' '              BS, " ", BS       c - 1
//   Left        c == 0        -                             BS                c - 1
//   Right       c == max      -                             str[c], 0 too     c + 1
//   Home        never         -                             c backspaces      0
//   End         never         -                             c BS, re-echo     leading run
//   other ext   c == max      scan code at str[c]           str[c]            c + 1
//   plain key   c == max      key byte at str[c]            str[c]            c + 1
//
// The editors keep no screen position: the echoes alone move the console
// cursor, so once a field wraps, or an echo is not one cell wide, screen and
// buffer part and the buffer follows the table regardless. Key bytes are not
// filtered; the console draws every control byte it is sent as one glyph
// cell, except 8, 10 and 13, which move the cursor. 27 is never echoed: Esc
// ends editing, and no key the hosts decode has 27 as its scan code.
#include <cassert>

#include "pc.h"
#include "velkapp.h"

namespace velkapp {
namespace {

void echo(char b) { pc::printf("%c", b); }  // every echo is its own "%c"

bool in_leading_run(char b) {
  auto z = static_cast<unsigned char>(b);
  return z >= 32 && z <= 127;
}

// Count is the width of the cursor index c and of misc: signed 8 bits in the
// field editor (max at most 127), 16 bits in the comment editor. on_enter
// gets the buffer, max and c, and returns true when Enter ends editing.
template <typename Count, typename OnEnter>
char edit(char* str, short max, OnEnter on_enter) {
  Count c = 0;
  for (short cnt = 0; cnt < max; ++cnt) str[cnt] = 0;
  pc::printf("%c[0m", 27);
  for (;;) {
    // The table keeps c within the field; debug and fuzz builds check it per key.
    assert(c >= 0 && c <= max);
    int ch = pc::getch();
    if (ch == 13) {
      if (on_enter(str, max, c)) return 13;
    } else if (ch == 8) {
      if (c == 0) continue;
      --c;
      str[c] = ' ';
      pc::printf("%c", 8);
      pc::printf(" ");
      pc::printf("%c", 8);
    } else if (ch == 27) {
      return 3;
    } else {
      if (ch == 0) {
        ch = pc::getch();
        if (ch == 75) {  // Left
          if (c == 0) continue;
          --c;
          pc::printf("%c", 8);
          continue;
        }
        if (ch == 77) {  // Right, over whatever the byte holds
          if (c == max) continue;
          char misc = str[c];
          echo(misc);
          ++c;
          continue;
        }
        if (ch == 71) {  // Home
          while (c > 0) {
            --c;
            pc::printf("%c", 8);
          }
          continue;
        }
        if (ch == 79) {  // End: back to the start, re-echo the leading run
          for (Count misc = 0; misc < c; ++misc) pc::printf("%c", 8);
          c = 0;
          for (Count misc = 0; misc < max; ++misc) {
            char z = str[misc];
            if (!in_leading_run(z)) break;
            ++c;
            echo(z);
          }
          continue;
        }
        // Any other scan code is typed as the character it happens to be.
      }
      if (c == max) continue;
      str[c] = static_cast<char>(ch);
      echo(str[c]);
      ++c;
    }
  }
}

}  // namespace

// Enter stores one 0 at the cursor, wherever it stands (at index max when
// the field is full: the caller's buffer holds max + 1 bytes), and ends.
char input(char* str, short max) {
  return edit<signed char>(str, max, [](char* s, short, signed char& c) {
    s[c] = 0;
    return true;
  });
}

// Enter stores CR LF at the cursor over whatever stood there and goes on.
// With fewer than two bytes left (c at max - 1 or max) Enter is refused like
// any key that cannot act: a lone CR at the block's end would be half a line
// break, and the block never grows past max bytes.
char input2(char* str, short max) {
  edit<short>(str, max, [](char* s, short m, short& c) {
    if (c > m - 2) return false;
    s[c++] = 13;
    s[c++] = 10;
    pc::printf("%c%c", 13, 10);
    return false;
  });
  return 3;
}

}  // namespace velkapp
