/*
 * Turns output bytes into cells of text video memory with a three-state parser: ground draws bytes
 * or moves the cursor, ESC leads to escape, and "[" opens a sequence that gathers parameters until
 * a final byte dispatches it. Parser state, colour and the saved position live in Console, the
 * cursor and cells in Video, so a sequence may arrive over any number of calls. Cursor moves are
 * clamped or wrapped to stay on the screen, because cell indices are computed straight from row
 * and column.
 */
#include "console.h"

#include <algorithm>
#include <iterator>

#include "video.h"

namespace pc {
namespace {

// ANSI colour order (black red green yellow blue magenta cyan white) to PC.
constexpr uint8_t ansi_to_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Both counters are stepped first and corrected after, so they are in range again on return. Past
// the last column of the last row, the row stays put and the contents move up instead.
void advance(Console& con, Video& v) {
  if (++v.col < COLS) return;
  v.col = 0;
  if (++v.row < ROWS) return;
  v.row = ROWS - 1;
  v.scroll_up(con.colour());
}

// The cell is written before the cursor moves, so a scroll caused by the last cell carries the new
// character up with it.
void draw(Console& con, Video& v, uint8_t byte) {
  v.ch(v.col, v.row) = byte;
  v.attr(v.col, v.row) = con.colour();
  advance(con, v);
}

// The column is left alone; returning to column 0 takes a separate CR.
void line_feed(Console& con, Video& v) {
  if (v.row < ROWS - 1)
    ++v.row;
  else
    v.scroll_up(con.colour());
}

// Cell i occupies bytes 2i (character) and 2i + 1 (attribute). The cursor does not move, and a
// range with from above to erases nothing.
void erase(Console& con, Video& v, int from, int to) {  // cell indices, inclusive
  for (int i = from; i <= to; ++i) {
    v.mem[i * 2] = ' ';
    v.mem[i * 2 + 1] = con.colour();
  }
}

// Parameters apply left to right, so "0;1;31" resets, sets bold, then sets fg to 4, which colour()
// turns into 12.
void sgr(Console& con) {
  // Reading params[0] with no parameters given relies on start_csi having zeroed the array.
  int n = std::max(con.nparams, 1);  // "ESC [ m" is "ESC [ 0 m"
  for (int i = 0; i < n; ++i) {
    int p = con.params[i];
    if (p == 0) {
      con.fg = 7;
      con.bg = 0;
      con.bold = con.blink = con.reverse = con.conceal = false;
    } else if (p == 1) con.bold = true;
    else if (p == 2 || p == 22) con.bold = false;
    else if (p == 5 || p == 6) con.blink = true;
    else if (p == 25) con.blink = false;
    else if (p == 7) con.reverse = true;
    else if (p == 27) con.reverse = false;
    else if (p == 8) con.conceal = true;
    else if (p == 28) con.conceal = false;
    else if (p >= 30 && p <= 37) con.fg = ansi_to_pc[p - 30];
    else if (p == 39) con.fg = 7;
    else if (p >= 40 && p <= 47) con.bg = ansi_to_pc[p - 40];
    else if (p == 49) con.bg = 0;
    // Anything else (underline, fonts, extended colours) has no text-mode form.
  }
}

// A zero counts as omitted, so "ESC [ 0 A" moves one row. ED and EL read params directly because 0
// is a real mode there.
int param(const Console& con, int i, int fallback) {
  return i < con.nparams && con.params[i] != 0 ? con.params[i] : fallback;
}

void dispatch(Console& con, Video& v, uint8_t final) {
  if (con.private_marker) return;  // ESC [ = n h and friends: video modes
  switch (final) {
    case 'm':  // SGR
      sgr(con);
      break;
    case 'H':  // CUP
    case 'f':  // HVP
      // Clamping to 1..ROWS before subtracting 1 turns the 1-based position into a valid 0-based
      // one: 9999 gives the last row.
      v.row = std::clamp(param(con, 0, 1), 1, ROWS) - 1;
      v.col = std::clamp(param(con, 1, 1), 1, COLS) - 1;
      break;
    case 'A':  // CUU
      // Relative moves stop at the screen edge; they neither wrap nor scroll.
      v.row = std::max(v.row - param(con, 0, 1), 0);
      break;
    case 'B':  // CUD
      v.row = std::min(v.row + param(con, 0, 1), ROWS - 1);
      break;
    case 'C':  // CUF
      v.col = std::min(v.col + param(con, 0, 1), COLS - 1);
      break;
    case 'D':  // CUB
      v.col = std::max(v.col - param(con, 0, 1), 0);
      break;
    case 'J': {  // ED
      // The cell under the cursor belongs to both the mode 0 and the mode 1 range.
      int here = v.row * COLS + v.col;
      int mode = con.nparams ? con.params[0] : 0;
      if (mode == 0) erase(con, v, here, COLS * ROWS - 1);
      else if (mode == 1) erase(con, v, 0, here);
      else if (mode == 2) {
        erase(con, v, 0, COLS * ROWS - 1);
        v.col = v.row = 0;  // as the DOS driver does
      }
      break;
    }
    case 'K': {  // EL
      int start = v.row * COLS;
      int mode = con.nparams ? con.params[0] : 0;
      if (mode == 0) erase(con, v, start + v.col, start + COLS - 1);
      else if (mode == 1) erase(con, v, start, start + v.col);
      else if (mode == 2) erase(con, v, start, start + COLS - 1);
      break;
    }
    case 's':  // SCP
      con.saved_col = v.col;
      con.saved_row = v.row;
      break;
    case 'u':  // RCP
      // There is one saved position, and it starts as 0, 0, so a restore without a save goes home.
      v.col = con.saved_col;
      v.row = con.saved_row;
      break;
    default:  // h, l, n and the rest: consumed, ignored
      break;
  }
}

void start_csi(Console& con) {
  con.state = Console::State::csi;
  con.nparams = 0;
  con.seq_len = 0;
  con.private_marker = false;
  std::fill(std::begin(con.params), std::end(con.params), 0);
}

void ground(Console& con, Video& v, uint8_t byte) {
  switch (byte) {
    case 8:
      if (v.col > 0) --v.col;
      break;
    case 10:
      line_feed(con, v);
      break;
    case 13:
      v.col = 0;
      break;
    case 27:
      con.state = Console::State::escape;
      break;
    default:
      draw(con, v, byte);
  }
}

void csi(Console& con, Video& v, uint8_t byte) {
  // The count starts after "[" and includes the final byte. The byte that exceeds the limit is
  // swallowed too, and later bytes are handled as plain output.
  if (++con.seq_len > Console::MAX_SEQUENCE) {
    con.state = Console::State::ground;  // runaway: drop it whole
    return;
  }
  if (byte >= '0' && byte <= '9') {
    if (con.nparams == 0) con.nparams = 1;
    int& p = con.params[con.nparams - 1];
    // Capping after each digit keeps the product small (at most 99999 before the cap), so a long
    // digit run cannot overflow.
    p = std::min(p * 10 + (byte - '0'), Console::MAX_PARAM_VALUE);
  } else if (byte == ';') {
    // A leading ";" stands for an empty first parameter: "ESC [ ;5H" has two, giving row 0 and
    // column 4.
    if (con.nparams == 0) con.nparams = 1;
    // Stopping at MAX_PARAMS keeps params[nparams - 1] inside the array.
    if (con.nparams < Console::MAX_PARAMS) ++con.nparams;
  } else if (byte >= 0x3C && byte <= 0x3F) {  // private marker < = > ?
    con.private_marker = true;
  } else if (byte >= 0x20 && byte <= 0x2F) {
    // intermediate bytes: kept to the final byte, which then means nothing known
    con.private_marker = true;
  } else if (byte >= 0x40 && byte <= 0x7E) {
    con.state = Console::State::ground;
    dispatch(con, v, byte);
  } else {
    // A control or high byte breaks the sequence; the byte itself counts.
    con.state = Console::State::ground;
    // The state is already ground here, so if this byte is ESC, ground can move on to escape and a
    // new sequence starts.
    ground(con, v, byte);
  }
}

}  // namespace

// Bold brightens whichever colour ends up in front, so bold reverse of 7 on 0 gives 0x78. Conceal
// comes after the swap so that the glyph matches the background actually shown.
uint8_t Console::colour() const {
  uint8_t f = static_cast<uint8_t>(fg | (bold ? 8 : 0));
  uint8_t b = bg;
  if (reverse) {
    f = static_cast<uint8_t>(bg | (bold ? 8 : 0));
    b = fg;
  }
  if (conceal) f = b;
  return static_cast<uint8_t>(f | (b << 4) | (blink ? 0x80 : 0));
}

void console_put(Console& con, Video& v, uint8_t byte) {
  switch (con.state) {
    case Console::State::ground:
      ground(con, v, byte);
      break;
    case Console::State::escape:
      if (byte == '[') {
        start_csi(con);
      } else {
        con.state = Console::State::ground;
        // The held ESC is drawn first to keep the order. If the next byte is another ESC, ground
        // arms escape again, so "ESC ESC [" shows one glyph and still opens a sequence.
        draw(con, v, 27);
        ground(con, v, byte);
      }
      break;
    case Console::State::csi:
      csi(con, v, byte);
      break;
  }
}

}  // namespace pc
