// How a frame goes out:
//
// Every cell is reduced to what it looks like (its "look"): the glyph, with
// 0, 32 and 255 folded into one blank, and its colours quantised for the
// colour mode. A blank shows no foreground, so its foreground and blink only
// count under a visible cursor, which terminals paint in the cell's
// foreground. The renderer keeps what each terminal cell actually holds and
// sends only the cells whose look differs, in runs along a row. Each run
// starts with an absolute position (CUP, or CHA / CR when the row is sure), so
// a glyph the terminal draws wider than one cell cannot shift any other run.
// An unchanged gap of a few ASCII cells inside a row is rewritten when that
// is shorter than jumping over it. SGR goes out only where the pen must change.
//
// Everything is written into one buffer sized for the worst frame at
// construction, so a render allocates nothing but the growth of out.
#include "renderer.h"

#include <algorithm>
#include <cstring>

#include "cp437.h"
#include "dac.h"
#include "machine.h"

namespace pc::term {

Frame capture(const Machine& m) {
  Frame f;
  std::memcpy(f.cells, m.video.mem, VIDEO_BYTES);
  for (int i = 0; i < 16; ++i) {
    const Rgb6& e = m.dac.entry[dac_index_of_colour(i)];
    f.colour[i] = {dac_level_to_8bit(e.r), dac_level_to_8bit(e.g), dac_level_to_8bit(e.b)};
  }
  f.cursor_col = m.video.col;
  f.cursor_row = m.video.row;
  f.cursor_visible = m.video.cursor_visible();
  return f;
}

namespace {

constexpr int CELLS = COLS * ROWS;

// A look packed into 64 bits:
//   bits 0..7   glyph byte after blank folding (never 0 or 255)
//   bit 8       blink
//   bits 9..33  foreground key (25 bits: a colour key, or KEY_UNKNOWN)
//   bits 34..57 background key
//   bit 58      the foreground and blink count (not a blank, or under the cursor)
// A colour key is 0xRRGGBB in truecolor mode and the colour number otherwise.
constexpr uint64_t GLYPH_BITS = 0xFF;
constexpr uint64_t BLINK_BIT = 1ull << 8;
constexpr int FG_SHIFT = 9;
constexpr int BG_SHIFT = 34;
constexpr uint64_t FG_BITS = 0x1FFFFFFull << FG_SHIFT;
constexpr uint64_t BG_BITS = 0xFFFFFFull << BG_SHIFT;
constexpr uint64_t FG_COUNTS = 1ull << 58;
constexpr uint32_t KEY_UNKNOWN = 1u << 24;  // the terminal's default, or not known
constexpr uint64_t LOOK_UNKNOWN = ~0ull;    // glyph 255 never occurs: matches nothing
constexpr uint8_t BLANK = ' ';

constexpr uint32_t fg_of(uint64_t look) { return static_cast<uint32_t>((look & FG_BITS) >> FG_SHIFT); }
constexpr uint32_t bg_of(uint64_t look) { return static_cast<uint32_t>((look & BG_BITS) >> BG_SHIFT); }
constexpr uint8_t glyph_of(uint64_t look) { return static_cast<uint8_t>(look & GLYPH_BITS); }

// The bits of a wanted look that the terminal cell must match.
constexpr uint64_t significant(uint64_t want) {
  uint64_t counts = 0 - ((want >> 58) & 1);  // all ones when FG_COUNTS is set; no branch
  return GLYPH_BITS | BG_BITS | (counts & (BLINK_BIT | FG_BITS));
}

// The UTF-8 of every cell byte. Only code points a terminal draws can come
// out of here: should the code page table ever yield a C0 or C1 control or
// DEL, the cell shows U+FFFD instead, so no cell content can reach the
// terminal as a control byte.
struct GlyphTable {
  char utf8[256][4];
  uint8_t len[256];
  uint8_t fold[256];     // 0 and 255 become the blank
  bool wide_risk[256];   // not ASCII: a terminal may draw it two cells wide
};

const GlyphTable& glyphs() {
  static const GlyphTable table = [] {
    GlyphTable t{};
    for (int b = 0; b < 256; ++b) {
      auto byte = static_cast<uint8_t>(b);
      t.fold[b] = (b == 0 || b == 255) ? BLANK : byte;
      char32_t cp = cp437_to_unicode(t.fold[b]);
      if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) cp = 0xFFFD;
      t.len[b] = static_cast<uint8_t>(utf8_encode(cp, t.utf8[b]));
      t.wide_risk[b] = cp >= 0x80;
    }
    return t;
  }();
  return table;
}

// The pen: what the next glyph would be drawn in.
struct Pen {
  uint32_t fg = KEY_UNKNOWN, bg = KEY_UNKNOWN;
  bool blink = false;
};

char* put(char* p, const char* s, size_t n) {
  std::memcpy(p, s, n);
  return p + n;
}
template <size_t N>
char* put(char* p, const char (&s)[N]) {
  return put(p, s, N - 1);
}

char* put_uint(char* p, uint32_t v) {
  char tmp[10];
  int n = 0;
  do {
    tmp[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  while (n) *p++ = tmp[--n];
  return p;
}

// The decimal digits of 0..255, three to an entry, and how many count.
struct ByteDigits {
  char d[256][4];
};
constexpr ByteDigits BYTE_DIGITS = [] {
  ByteDigits t{};
  for (int v = 0; v < 256; ++v) {
    int n = v >= 100 ? 3 : v >= 10 ? 2 : 1;
    for (int i = n - 1, x = v; i >= 0; --i, x /= 10) t.d[v][i] = static_cast<char>('0' + x % 10);
    t.d[v][3] = static_cast<char>(n);
  }
  return t;
}();

char* put_byte(char* p, uint32_t v) {
  const char* e = BYTE_DIGITS.d[v & 0xFF];
  std::memcpy(p, e, 3);  // the buffer always has room past the digits
  return p + e[3];
}

// Sizes a terminal can plausibly report; keeps every number short.
constexpr int MAX_SIDE = 9999;

// Upper bound of the bytes one cell can cost: a position (CSI 9999;9999H),
// a full SGR (CSI 38;2;255;255;255;48;2;255;255;255;25m) and a glyph.
constexpr size_t CELL_BOUND = 12 + 40 + 4;
constexpr size_t FRAME_EXTRA = 256;

constexpr char SYNC_BEGIN[] = "\x1b[?2026h";
constexpr char SYNC_END[] = "\x1b[?2026l";
constexpr size_t SYNC_LEN = sizeof SYNC_BEGIN - 1;
constexpr int MAX_GAP = 6;  // a jump (CHA) costs at most 7 bytes here; a cell at least 1

}  // namespace

struct Renderer::State {
  ColourMode mode;
  int cols = COLS, rows = ROWS;
  int x0 = 0, y0 = 0;  // where the screen's top-left cell sits on the terminal
  bool full = true;    // the next render clears and redraws everything
  bool notice_shown = false;

  uint64_t have[CELLS];  // what each terminal cell holds
  uint64_t want[CELLS];  // this frame's looks

  // Per-attribute looks, rebuilt when the resolved colours change.
  Rgb8 colours[16] = {};
  bool colours_valid = false;
  uint64_t look_ink[256];    // a visible glyph in this attribute (glyph bits 0)
  uint64_t look_blank[256];  // a blank in this attribute

  Pen pen;
  // Where the terminal cursor is. `exact` holds from an explicit position
  // while only ASCII has been drawn short of the last column; `row_sure`
  // while no glyph drawn since could have wrapped the line (each non-ASCII
  // glyph may take two cells).
  int tx = 0, ty = 0;
  bool exact = false, row_sure = false;
  int wide = 0;
  int cursor_shown = -1;  // -1 not known, 0 hidden, 1 shown

  // The last frame's cells and cursor cell (-1 hidden), to skip the rows
  // that did not change at all; valid while `have` is.
  uint8_t last_cells[VIDEO_BYTES];
  int last_cursor = -1;
  bool last_valid = false;
  bool dirty[ROWS];

  const GlyphTable& g = glyphs();
  std::unique_ptr<char[]> buf;

  explicit State(ColourMode m)
      : mode(m), buf(new char[SYNC_LEN + CELLS * CELL_BOUND + FRAME_EXTRA]) {
    std::fill(std::begin(have), std::end(have), LOOK_UNKNOWN);
  }

  uint32_t key(Rgb8 c) const {
    switch (mode) {
      case ColourMode::truecolor: return uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
      case ColourMode::xterm256: return static_cast<uint32_t>(nearest_xterm256(c));
      case ColourMode::ansi16: return static_cast<uint32_t>(nearest_ansi16(c));
    }
    return 0;
  }

  // Returns whether the looks changed.
  bool build_looks(const Rgb8 (&c)[16]) {
    if (colours_valid && std::equal(c, c + 16, colours)) return false;
    std::copy(c, c + 16, colours);
    colours_valid = true;
    uint64_t k[16];
    for (int i = 0; i < 16; ++i) k[i] = key(c[i]);
    for (int a = 0; a < 256; ++a) {
      uint64_t bg = k[(a >> 4) & 7] << BG_SHIFT;
      look_blank[a] = BLANK | bg;
      look_ink[a] = bg | k[a & 15] << FG_SHIFT | ((a & 0x80) ? BLINK_BIT : 0) | FG_COUNTS;
    }
    return true;
  }

  void forget_terminal() {
    std::fill(std::begin(have), std::end(have), LOOK_UNKNOWN);
    pen = Pen{};
    exact = row_sure = false;
    wide = 0;
    cursor_shown = -1;
    last_valid = false;
  }

  // SGR: the colour sequence that makes the pen draw `look`; nothing when it
  // already does.
  char* sgr(char* p, Pen& pn, uint64_t look) const {
    uint32_t bg = bg_of(look);
    bool counts = look & FG_COUNTS;
    uint32_t fg = fg_of(look);
    bool blink = look & BLINK_BIT;
    bool set_bg = pn.bg != bg;
    bool set_fg = counts && pn.fg != fg;
    bool set_blink = counts && pn.blink != blink;
    if (!set_bg && !set_fg && !set_blink) return p;
    p = put(p, "\x1b[");
    bool first = true;
    auto sep = [&] {
      if (!first) *p++ = ';';
      first = false;
    };
    if (set_fg) {
      sep();
      p = colour_param(p, fg, false);
      pn.fg = fg;
    }
    if (set_bg) {
      sep();
      p = colour_param(p, bg, true);
      pn.bg = bg;
    }
    if (set_blink) {
      sep();
      p = blink ? put(p, "5") : put(p, "25");
      pn.blink = blink;
    }
    *p++ = 'm';
    return p;
  }

  char* colour_param(char* p, uint32_t k, bool background) const {
    switch (mode) {
      case ColourMode::truecolor:
        p = background ? put(p, "48;2;") : put(p, "38;2;");
        p = put_byte(p, k >> 16);
        *p++ = ';';
        p = put_byte(p, (k >> 8) & 0xFF);
        *p++ = ';';
        return put_byte(p, k & 0xFF);
      case ColourMode::xterm256:
        p = background ? put(p, "48;5;") : put(p, "38;5;");
        return put_byte(p, k);
      case ColourMode::ansi16:
        return put_uint(p, (background ? 40u : 30u) + (k < 8 ? k : k - 8 + 60));
    }
    return p;
  }

  // The shortest absolute form that puts the terminal cursor at (x, y),
  // 0-based terminal coordinates; nothing when it is there for sure.
  char* put_position(char* p, int x, int y) const {
    if (exact && tx == x && ty == y) return p;
    if (row_sure && ty == y && tx + wide <= cols) {
      if (x == 0) {
        *p++ = '\r';
      } else {  // CHA
        p = put(p, "\x1b[");
        p = put_uint(p, static_cast<uint32_t>(x + 1));
        *p++ = 'G';
      }
    } else {  // CUP, with default parameters left out
      p = put(p, "\x1b[");
      if (y > 0) p = put_uint(p, static_cast<uint32_t>(y + 1));
      if (x > 0) {
        *p++ = ';';
        p = put_uint(p, static_cast<uint32_t>(x + 1));
      }
      *p++ = 'H';
    }
    return p;
  }

  char* position(char* p, int x, int y) {
    p = put_position(p, x, y);
    tx = x;
    ty = y;
    exact = row_sure = true;
    wide = 0;
    return p;
  }

  // Draws cell i as `look` at the terminal cursor.
  char* cell(char* p, int i, uint64_t look) {
    p = sgr(p, pen, look);
    uint8_t ch = glyph_of(look);
    std::memcpy(p, g.utf8[ch], 4);
    p += g.len[ch];
    have[i] = ch | (pen.blink ? BLINK_BIT : 0) | uint64_t{pen.fg} << FG_SHIFT |
              uint64_t{pen.bg} << BG_SHIFT;
    ++tx;
    wide += g.wide_risk[ch];
    exact = exact && wide == 0 && tx < cols;  // ASCII is one cell wide; the edge defers a wrap
    return p;
  }

  // This frame's looks, for the rows that may have changed: all of them when
  // the colours did, else those whose cells or cursor changed.
  void looks(const Frame& f, int cursor, bool all) {
    for (int r = 0; r < ROWS; ++r) {
      const uint8_t* row = f.cells + r * COLS * 2;
      bool d = all || std::memcmp(row, last_cells + r * COLS * 2, COLS * 2) != 0 ||
               (cursor != last_cursor &&
                ((cursor >= 0 && cursor / COLS == r) || (last_cursor >= 0 && last_cursor / COLS == r)));
      dirty[r] = d;
      if (!d) continue;
      uint64_t* w = want + r * COLS;
      for (int c = 0; c < COLS; ++c) {
        uint8_t ch = g.fold[row[2 * c]];
        uint8_t attr = row[2 * c + 1];
        w[c] = ch == BLANK ? look_blank[attr] : look_ink[attr] | ch;
      }
    }
    if (cursor >= 0) want[cursor] = look_ink[f.cells[2 * cursor + 1]] | g.fold[f.cells[2 * cursor]];
    std::memcpy(last_cells, f.cells, VIDEO_BYTES);
    last_cursor = cursor;
    last_valid = true;
  }

  bool changed(int i) const { return ((want[i] ^ have[i]) & significant(want[i])) != 0; }

  // Whether rewriting the unchanged cells [from, to) of a row, up to the
  // changed cell `to`, costs no more than jumping over them. Only when the
  // run so far and the gap are ASCII: a wider glyph would carry its shift on
  // to the next changed cell, which a jump puts right.
  bool rewrite_gap(int base, int from, int to, int y) const {
    if (wide > 0) return false;
    for (int c = from; c < to; ++c)
      if (g.wide_risk[glyph_of(want[base + c])]) return false;
    char scratch[CELL_BOUND * (MAX_GAP + 2)];
    Pen pn = pen;
    char* p = scratch;
    for (int c = from; c < to; ++c) {
      uint64_t w = want[base + c];
      p = sgr(p, pn, w);
      p += g.len[glyph_of(w)];
    }
    p = sgr(p, pn, want[base + to]);
    auto gap = p - scratch;

    Pen pj = pen;
    p = put_position(scratch, x0 + to, y);
    p = sgr(p, pj, want[base + to]);
    return gap <= p - scratch;
  }

  char* cells(char* p) {
    for (int r = 0; r < ROWS; ++r) {
      if (!dirty[r]) continue;
      int base = r * COLS;
      uint64_t any = 0;
      for (int c = 0; c < COLS; ++c) any |= (want[base + c] ^ have[base + c]) & significant(want[base + c]);
      if (!any) continue;
      int y = y0 + r;
      int c = 0;
      while (c < COLS) {
        if (!changed(base + c)) {
          ++c;
          continue;
        }
        p = position(p, x0 + c, y);
        for (;;) {
          while (c < COLS && changed(base + c)) {
            p = cell(p, base + c, want[base + c]);
            ++c;
          }
          int next = c;
          while (next < COLS && next - c <= MAX_GAP && !changed(base + next)) ++next;
          if (next >= COLS || next - c > MAX_GAP || !rewrite_gap(base, c, next, y)) break;
          for (; c < next; ++c) p = cell(p, base + c, want[base + c]);
        }
      }
    }
    return p;
  }

  void notice(std::string& out) {
    char size[32];
    char* e = put(size, "this one is ");
    e = put_uint(e, static_cast<uint32_t>(cols));
    e = put(e, " x ");
    e = put_uint(e, static_cast<uint32_t>(rows));
    std::string first = "velkapp needs a terminal of at least 80 x 25;";
    std::string second(size, e);
    std::string lines[2] = {first + " " + second, ""};
    int n = 1;
    if (static_cast<int>(lines[0].size()) > cols && rows >= 2) {
      lines[0] = first;
      lines[1] = second;
      n = 2;
    }
    out += SYNC_BEGIN;
    out += "\x1b[0m\x1b[2J\x1b[?25l";
    for (int i = 0; i < n; ++i) {
      std::string& line = lines[i];
      if (static_cast<int>(line.size()) > cols) line.resize(static_cast<size_t>(cols));
      if (line.empty()) continue;
      char pos[32];
      char* q = put(pos, "\x1b[");
      q = put_uint(q, static_cast<uint32_t>((rows - n) / 2 + i + 1));
      *q++ = ';';
      q = put_uint(q, static_cast<uint32_t>((cols - static_cast<int>(line.size())) / 2 + 1));
      *q++ = 'H';
      out.append(pos, q);
      out += line;
    }
    out += SYNC_END;
  }
};

Renderer::Renderer(ColourMode mode) : s_(std::make_unique<State>(mode)) {}
Renderer::~Renderer() = default;
Renderer::Renderer(Renderer&&) noexcept = default;
Renderer& Renderer::operator=(Renderer&&) noexcept = default;

ColourMode Renderer::mode() const { return s_->mode; }

void Renderer::resize(int cols, int rows) {
  State& s = *s_;
  if (cols <= 0 || rows <= 0) {
    cols = COLS;
    rows = ROWS;
  }
  s.cols = std::min(cols, MAX_SIDE);
  s.rows = std::min(rows, MAX_SIDE);
  s.x0 = s.cols >= COLS ? (s.cols - COLS) / 2 : 0;
  s.y0 = s.rows >= ROWS ? (s.rows - ROWS) / 2 : 0;
  s.full = true;
  s.notice_shown = false;
}

void Renderer::invalidate() {
  s_->full = true;
  s_->notice_shown = false;
}

void Renderer::render(const Frame& f, std::string& out) {
  State& s = *s_;
  if (s.cols < COLS || s.rows < ROWS) {
    if (s.notice_shown) return;
    s.notice(out);
    s.forget_terminal();
    s.cursor_shown = 0;
    s.notice_shown = true;
    s.full = true;  // once large enough, redraw everything
    return;
  }

  int ccol = std::clamp(f.cursor_col, 0, COLS - 1);
  int crow = std::clamp(f.cursor_row, 0, ROWS - 1);
  int cursor = f.cursor_visible ? crow * COLS + ccol : -1;
  if (s.full) s.forget_terminal();
  bool all = s.build_looks(f.colour) || !s.last_valid;
  s.looks(f, cursor, all);

  char* const start = s.buf.get() + SYNC_LEN;  // room to put SYNC_BEGIN in front
  char* p = start;
  bool cleared = s.full;
  if (s.full) {
    p = put(p, "\x1b[0m\x1b[2J");  // SGR 0 first: ED clears in the current colour
    s.full = false;
  }
  if (!f.cursor_visible && s.cursor_shown != 0) {
    p = put(p, "\x1b[?25l");
    s.cursor_shown = 0;
  }
  char* before_cells = p;
  p = s.cells(p);
  bool drawn = p != before_cells || cleared;
  if (f.cursor_visible) {
    p = s.position(p, s.x0 + ccol, s.y0 + crow);
    if (s.cursor_shown != 1) {
      p = put(p, "\x1b[?25h");
      s.cursor_shown = 1;
    }
  }
  if (p == start) return;
  // A frame that only moves or shows the cursor is one sequence: atomic
  // without the synchronized-output marks.
  if (drawn) {
    std::memcpy(s.buf.get(), SYNC_BEGIN, SYNC_LEN);
    p = put(p, SYNC_END);
    out.append(s.buf.get(), p);
  } else {
    out.append(start, p);
  }
}

}  // namespace pc::term
