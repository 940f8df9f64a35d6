// The renderer, checked through a small terminal model: every output is fed
// to it and the screen it rebuilds must look like the frame.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cp437.h"
#include "machine.h"
#include "renderer.h"

using pc::term::ColourMode;
using pc::term::Frame;
using pc::term::Renderer;
using pc::term::Rgb8;

namespace {

constexpr ColourMode ALL_MODES[] = {ColourMode::truecolor, ColourMode::xterm256,
                                    ColourMode::ansi16};

const char* name(ColourMode m) {
  return m == ColourMode::truecolor ? "truecolor" : m == ColourMode::xterm256 ? "xterm256" : "ansi16";
}

// What a colour looks like on a terminal of that mode.
Rgb8 shown(ColourMode m, Rgb8 c) {
  switch (m) {
    case ColourMode::truecolor: return c;
    case ColourMode::xterm256: return pc::term::xterm256_rgb(pc::term::nearest_xterm256(c));
    case ColourMode::ansi16: return pc::term::ansi16_rgb(pc::term::nearest_ansi16(c));
  }
  return c;
}

// A terminal, as much as the renderer may use of one: CUP, CHA, CR, SGR,
// ED 2, the cursor and synchronized-output modes, UTF-8 text with autowrap.
// Anything else it is sent is an error.
class Terminal {
 public:
  struct Cell {
    char32_t glyph = U' ';
    std::optional<Rgb8> fg, bg;  // empty: the terminal's default
    bool blink = false;
  };

  Terminal(int cols, int rows) : cols_(cols), rows_(rows), grid_(size_t(cols * rows)) {}

  // Glyphs this terminal draws two cells wide.
  std::set<char32_t> wide;

  int cols() const { return cols_; }
  int rows() const { return rows_; }
  const Cell& at(int x, int y) const { return grid_[size_t(y * cols_ + x)]; }
  int cursor_x() const { return x_; }
  int cursor_y() const { return y_; }
  bool cursor_visible() const { return cursor_visible_; }
  const std::vector<std::string>& errors() const { return errors_; }
  int positionings() const { return positionings_; }  // CUP, CHA and CR in the last feed
  int sgrs() const { return sgrs_; }

  void scribble() {  // junk everywhere, as a terminal left by someone else
    for (auto& c : grid_) c = {U'#', Rgb8{1, 2, 3}, Rgb8{4, 5, 6}, true};
  }

  void feed(const std::string& bytes) {
    positionings_ = sgrs_ = 0;
    size_t i = 0;
    while (i < bytes.size()) {
      auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1b) {
        i = sequence(bytes, i);
      } else if (b == '\r') {
        x_ = 0;
        ++positionings_;
        ++i;
      } else if (b < 0x20 || b == 0x7f) {
        error("control byte " + std::to_string(b));
        ++i;
      } else {
        i = text(bytes, i);
      }
    }
    if (sync_) error("frame ends inside synchronized output");
  }

 private:
  void error(const std::string& e) { errors_.push_back(e); }

  size_t sequence(const std::string& s, size_t i) {
    if (i + 1 >= s.size() || s[i + 1] != '[') {
      error("ESC not followed by [");
      return i + 1;
    }
    size_t j = i + 2;
    bool priv = j < s.size() && s[j] == '?';
    if (priv) ++j;
    std::vector<int> params{-1};
    for (; j < s.size() && (isdigit(static_cast<unsigned char>(s[j])) || s[j] == ';'); ++j) {
      if (s[j] == ';') params.push_back(-1);
      else params.back() = std::max(params.back(), 0) * 10 + (s[j] - '0');
    }
    if (j >= s.size()) {
      error("unterminated sequence");
      return j;
    }
    char final = s[j];
    auto p = [&](size_t k, int dflt) { return k < params.size() && params[k] >= 0 ? params[k] : dflt; };
    if (priv) {
      int mode = p(0, 0);
      if (params.size() != 1 || (final != 'h' && final != 'l') || (mode != 2026 && mode != 25))
        error("unknown private mode sequence");
      else if (mode == 25) cursor_visible_ = final == 'h';
      else if (sync_ == (final == 'h')) error("unbalanced synchronized output");
      else sync_ = final == 'h';
      return j + 1;
    }
    switch (final) {
      case 'H':  // CUP
        y_ = std::clamp(p(0, 1), 1, rows_) - 1;
        x_ = std::clamp(p(1, 1), 1, cols_) - 1;
        ++positionings_;
        break;
      case 'G':  // CHA
        x_ = std::clamp(p(0, 1), 1, cols_) - 1;
        ++positionings_;
        break;
      case 'J':  // ED
        if (p(0, 0) != 2) error("ED other than 2");
        for (auto& c : grid_) c = {U' ', std::nullopt, pen_.bg, false};
        break;
      case 'm':
        sgr(params);
        ++sgrs_;
        break;
      default: error(std::string("unknown final ") + final);
    }
    return j + 1;
  }

  void sgr(const std::vector<int>& ps) {
    for (size_t k = 0; k < ps.size(); ++k) {
      int v = ps[k] < 0 ? 0 : ps[k];
      auto extended = [&](std::optional<Rgb8>& to) {
        if (k + 2 < ps.size() && ps[k + 1] == 5) {
          to = pc::term::xterm256_rgb(ps[k + 2]);
          k += 2;
        } else if (k + 4 < ps.size() && ps[k + 1] == 2) {
          to = Rgb8{uint8_t(ps[k + 2]), uint8_t(ps[k + 3]), uint8_t(ps[k + 4])};
          k += 4;
        } else {
          error("broken extended colour");
        }
      };
      if (v == 0) pen_ = {};
      else if (v == 5) pen_.blink = true;
      else if (v == 25) pen_.blink = false;
      else if (v >= 30 && v <= 37) pen_.fg = pc::term::ansi16_rgb(v - 30);
      else if (v >= 90 && v <= 97) pen_.fg = pc::term::ansi16_rgb(v - 90 + 8);
      else if (v >= 40 && v <= 47) pen_.bg = pc::term::ansi16_rgb(v - 40);
      else if (v >= 100 && v <= 107) pen_.bg = pc::term::ansi16_rgb(v - 100 + 8);
      else if (v == 38) extended(pen_.fg);
      else if (v == 48) extended(pen_.bg);
      else error("unknown SGR " + std::to_string(v));
    }
  }

  size_t text(const std::string& s, size_t i) {
    auto b = static_cast<unsigned char>(s[i]);
    int n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + size_t(n) > s.size()) {
      error("bad UTF-8 lead byte");
      return i + 1;
    }
    char32_t cp = n == 1 ? b : b & (0x7F >> n);
    for (int k = 1; k < n; ++k) {
      auto c = static_cast<unsigned char>(s[i + size_t(k)]);
      if ((c & 0xC0) != 0x80) {
        error("bad UTF-8 continuation");
        return i + 1;
      }
      cp = cp << 6 | (c & 0x3F);
    }
    if (cp >= 0x80 && cp < 0xA0) error("C1 control as text");
    if (!sync_) error("text outside synchronized output");
    put(cp);
    return i + size_t(n);
  }

  void put(char32_t cp) {
    int w = wide.count(cp) ? 2 : 1;
    if (x_ + w > cols_) {  // autowrap
      x_ = 0;
      if (++y_ == rows_) {
        error("scrolled");
        y_ = rows_ - 1;
      }
    }
    grid_[size_t(y_ * cols_ + x_)] = {cp, pen_.fg, pen_.bg, pen_.blink};
    if (w == 2) grid_[size_t(y_ * cols_ + x_ + 1)] = {U'\0', pen_.fg, pen_.bg, pen_.blink};
    x_ += w;  // may rest at cols_: the pending wrap
  }

  int cols_, rows_;
  std::vector<Cell> grid_;
  int x_ = 0, y_ = 0;
  Cell pen_;
  bool cursor_visible_ = true;
  bool sync_ = false;
  int positionings_ = 0, sgrs_ = 0;
  std::vector<std::string> errors_;
};

bool is_blank(uint8_t ch) { return ch == 0 || ch == 32 || ch == 255; }

// Where the rebuilt screen differs from the frame, as text; empty when not.
std::string differences(const Terminal& t, const Frame& f, ColourMode m, int x0, int y0) {
  std::ostringstream out;
  int shown_diffs = 0;
  auto report = [&](int c, int r, const std::string& what) {
    if (shown_diffs++ < 8) out << "(" << c << "," << r << ") " << what << "\n";
  };
  for (int r = 0; r < pc::ROWS; ++r)
    for (int c = 0; c < pc::COLS; ++c) {
      uint8_t ch = f.cells[(r * pc::COLS + c) * 2], attr = f.cells[(r * pc::COLS + c) * 2 + 1];
      const Terminal::Cell& got = t.at(x0 + c, y0 + r);
      char32_t glyph = is_blank(ch) ? U' ' : pc::cp437_to_unicode(ch);
      if (got.glyph != glyph) report(c, r, "glyph " + std::to_string(got.glyph) + " want " + std::to_string(glyph));
      if (got.bg != shown(m, f.colour[(attr >> 4) & 7])) report(c, r, "background");
      bool under_cursor = f.cursor_visible && c == f.cursor_col && r == f.cursor_row;
      if (!is_blank(ch) || under_cursor) {
        if (got.fg != shown(m, f.colour[attr & 15])) report(c, r, "foreground");
        if (got.blink != bool(attr & 0x80)) report(c, r, "blink");
      }
    }
  if (t.cursor_visible() != f.cursor_visible) out << "cursor visibility\n";
  if (f.cursor_visible && (t.cursor_x() != x0 + f.cursor_col || t.cursor_y() != y0 + f.cursor_row))
    out << "cursor at " << t.cursor_x() << "," << t.cursor_y() << "\n";
  if (shown_diffs > 8) out << "... " << shown_diffs << " differences\n";
  for (const auto& e : t.errors()) out << "terminal: " << e << "\n";
  return out.str();
}

Frame default_frame() {
  pc::Machine m;
  return pc::term::capture(m);
}

void put_text(Frame& f, int col, int row, const std::string& s, uint8_t attr) {
  for (size_t i = 0; i < s.size(); ++i) {
    int at = (row * pc::COLS + col + int(i)) * 2;
    f.cells[at] = static_cast<uint8_t>(s[i]);
    f.cells[at + 1] = attr;
  }
}

// A renderer and a terminal of one size, kept in step.
struct Rig {
  ColourMode mode;
  int cols, rows;
  Renderer renderer;
  Terminal term;
  std::string out;

  Rig(ColourMode m, int c = 80, int r = 25) : mode(m), cols(c), rows(r), renderer(m), term(c, r) {
    renderer.resize(c, r);
  }
  int x0() const { return (cols - pc::COLS) / 2; }
  // The terminal changes size, its contents junk, and the renderer is told.
  void resize_terminal(int c, int r) {
    cols = c;
    rows = r;
    term = Terminal(c, r);
    term.scribble();
    renderer.resize(c, r);
  }
  int y0() const { return (rows - pc::ROWS) / 2; }

  // Renders f, feeds the output to the terminal; returns the differences.
  std::string show(const Frame& f) {
    out.clear();
    renderer.render(f, out);
    term.feed(out);
    return differences(term, f, mode, x0(), y0());
  }
};

TEST(Capture, ResolvesColoursThroughTheDacAndReadsTheCursor) {
  pc::Machine m;
  m.video.ch(3, 2) = 'A';
  m.video.col = 5;
  m.video.row = 7;
  m.video.cursor_start |= 0x20;
  m.dac.entry[20] = {63, 21, 1};  // colour 6 lives in entry 20
  m.dac.entry[6] = {0, 0, 0};     // not an attribute colour's entry
  Frame f = pc::term::capture(m);
  EXPECT_EQ(f.cells[(2 * pc::COLS + 3) * 2], 'A');
  EXPECT_EQ(f.colour[6], (Rgb8{255, 85, 4}));
  EXPECT_EQ(f.colour[7], (Rgb8{170, 170, 170}));
  EXPECT_EQ(f.colour[9], (Rgb8{85, 85, 255}));  // entry 57
  EXPECT_EQ(f.cursor_col, 5);
  EXPECT_EQ(f.cursor_row, 7);
  EXPECT_FALSE(f.cursor_visible);
}

// Random edits of every kind, frame after frame, in every mode and at sizes
// with and without margins: the terminal must always show the frame.
TEST(Renderer, RebuiltScreenEqualsEveryFrame) {
  struct Size {
    int cols, rows;
  };
  const Size sizes[] = {{80, 25}, {81, 26}, {132, 43}};
  for (ColourMode mode : ALL_MODES)
    for (Size size : sizes) {
      SCOPED_TRACE(std::string(name(mode)) + " " + std::to_string(size.cols) + "x" + std::to_string(size.rows));
      Rig rig(mode, size.cols, size.rows);
      rig.term.scribble();
      std::mt19937 rng(1234);
      auto any = [&](int n) { return int(rng() % unsigned(n)); };
      // A small alphabet of glyphs and attributes makes equal neighbours,
      // short gaps and blank folding common.
      const uint8_t glyphs[] = {0, 32, 255, 'a', 'B', 1, 127, 219, 176, 0xC4};
      const uint8_t attrs[] = {0x07, 0x0F, 0x1E, 0x70, 0x08, 0x8C, 0x47, 0x01};
      Frame f = default_frame();
      ASSERT_EQ(rig.show(f), "");
      for (int step = 0; step < 300; ++step) {
        switch (any(8)) {
          case 0:
          case 1:
          case 2:  // a few scattered cells
            for (int k = any(12); k >= 0; --k) {
              int i = any(pc::COLS * pc::ROWS);
              f.cells[2 * i] = glyphs[any(10)];
              if (any(2)) f.cells[2 * i + 1] = attrs[any(8)];
            }
            break;
          case 3: {  // a stretch of text, as an editor echoes it
            int row = any(pc::ROWS), col = any(pc::COLS - 10);
            uint8_t a = attrs[any(8)];
            for (int k = 0; k < 10; ++k)
              if (any(3)) put_text(f, col + k, row, std::string(1, char(glyphs[any(10)])), a);
            break;
          }
          case 4: {  // a DAC step: one colour changes a little or a lot
            Rgb8& c = f.colour[any(16)];
            c.r = uint8_t(c.r + any(40));
            c.b = uint8_t(c.b ^ uint8_t(any(256)));
            break;
          }
          case 5:
            f.cursor_col = any(pc::COLS);
            f.cursor_row = any(pc::ROWS);
            break;
          case 6:
            f.cursor_visible = !f.cursor_visible;
            break;
          case 7:  // nothing at all
            break;
        }
        if (any(40) == 0) {
          rig.renderer.invalidate();
          rig.term.scribble();
        }
        std::string diff = rig.show(f);
        ASSERT_EQ(diff, "") << "step " << step;
      }
    }
}

TEST(Renderer, UnchangedFrameSendsNothing) {
  for (ColourMode mode : ALL_MODES) {
    SCOPED_TRACE(name(mode));
    Rig rig(mode);
    Frame f = default_frame();
    put_text(f, 10, 10, "Application Output Filename: ", 0x0F);
    f.cursor_col = 39;
    f.cursor_row = 10;
    ASSERT_EQ(rig.show(f), "");
    rig.out.clear();
    rig.renderer.render(f, rig.out);
    EXPECT_EQ(rig.out, "");
    f.cursor_visible = false;  // hidden: moving it is invisible too
    ASSERT_EQ(rig.show(f), "");
    f.cursor_col = 3;
    rig.out.clear();
    rig.renderer.render(f, rig.out);
    EXPECT_EQ(rig.out, "");
  }
}

TEST(Renderer, DacStepThatChangesNothingVisibleSendsNothing) {
  Rig rig(ColourMode::xterm256);
  Rig true_rig(ColourMode::truecolor);
  Frame f = default_frame();
  f.cursor_visible = false;
  put_text(f, 0, 0, "blue text", 0x01);
  ASSERT_EQ(rig.show(f), "");
  ASSERT_EQ(true_rig.show(f), "");
  f.colour[1] = {0, 0, 165};  // still xterm 19
  ASSERT_EQ(rig.show(f), "");
  EXPECT_EQ(rig.out, "");
  // 24-bit colour sees it, and sends only the cells that use it.
  ASSERT_EQ(true_rig.show(f), "");
  EXPECT_NE(true_rig.out.find("38;2;0;0;165"), std::string::npos);
  EXPECT_EQ(true_rig.term.positionings(), 1);
  EXPECT_EQ(true_rig.out.find("48;2"), std::string::npos);
}

TEST(Renderer, BlankCellsIgnoreTheirForegroundExceptUnderTheCursor) {
  for (ColourMode mode : ALL_MODES) {
    SCOPED_TRACE(name(mode));
    Rig rig(mode);
    Frame f = default_frame();
    f.cursor_visible = false;
    ASSERT_EQ(rig.show(f), "");
    for (int i = 0; i < 80; ++i) f.cells[2 * i + 1] = 0x0C;  // row 0: light red on black, blanks
    f.cells[2 * 5] = 0;
    f.cells[2 * 6] = 255;
    ASSERT_EQ(rig.show(f), "");
    EXPECT_EQ(rig.out, "");
    f.cursor_visible = true;  // the cursor shows the cell's foreground
    f.cursor_col = 5;
    f.cursor_row = 0;
    ASSERT_EQ(rig.show(f), "");
    EXPECT_EQ(rig.term.at(5, 0).fg, shown(mode, f.colour[12]));
  }
}

// Every byte in every attribute, in every mode: nothing reaches the terminal
// but the model's known sequences and printable UTF-8.
TEST(Renderer, NoCellContentReachesTheTerminalAsAControl) {
  for (ColourMode mode : ALL_MODES) {
    SCOPED_TRACE(name(mode));
    Rig rig(mode);
    Frame f = default_frame();
    for (int pass = 0; pass * 2000 < 65536; ++pass) {
      for (int i = 0; i < 2000; ++i) {
        int n = pass * 2000 + i;
        f.cells[2 * i] = uint8_t(n);
        f.cells[2 * i + 1] = uint8_t(n >> 8);
      }
      ASSERT_EQ(rig.show(f), "") << "pass " << pass;
      for (char c : rig.out) {
        auto b = static_cast<unsigned char>(c);
        ASSERT_TRUE(b >= 0x20 || b == 0x1b || b == '\r') << "byte " << int(b);
      }
    }
    // The control range shows its pictures.
    EXPECT_EQ(rig.term.at(1, 0).glyph, U'\u263A');
    EXPECT_EQ(rig.term.at(47, 1).glyph, U'\u2302');
  }
}

TEST(Renderer, ColourSequencesOnlyWhereTheColourChanges) {
  Rig rig(ColourMode::xterm256);
  Frame f = default_frame();
  ASSERT_EQ(rig.show(f), "");
  put_text(f, 0, 3, std::string(80, 'x'), 0x1E);  // a whole row in one colour
  ASSERT_EQ(rig.show(f), "");
  EXPECT_EQ(rig.term.sgrs(), 1);
  put_text(f, 0, 4, "ab", 0x1E);  // same colour as the pen holds: no SGR at all
  ASSERT_EQ(rig.show(f), "");
  EXPECT_EQ(rig.term.sgrs(), 0);
  put_text(f, 0, 5, "aabb", 0x1E);
  put_text(f, 2, 5, "bb", 0x1A);  // only the foreground changes
  ASSERT_EQ(rig.show(f), "");
  EXPECT_EQ(rig.term.sgrs(), 1);
  EXPECT_NE(rig.out.find("\x1b[38;5;83m"), std::string::npos);
}

TEST(Renderer, ShortGapsAreRewrittenLongOnesJumped) {
  struct Case {
    int gap;          // unchanged cells between two changes on one row
    int positionings; // in the frame, cursor placement included
  };
  const Case cases[] = {{1, 2}, {3, 2}, {10, 3}, {40, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE("gap " + std::to_string(c.gap));
    Rig rig(ColourMode::xterm256);
    Frame f = default_frame();
    ASSERT_EQ(rig.show(f), "");
    put_text(f, 20, 8, "A", 0x07);
    put_text(f, 21 + c.gap, 8, "B", 0x07);
    ASSERT_EQ(rig.show(f), "");
    EXPECT_EQ(rig.term.positionings(), c.positionings) << rig.out;
  }
}

// A glyph the terminal draws two cells wide shifts the rest of its run, but
// every other run starts at an explicit position and lands where it belongs.
TEST(Renderer, EveryRunIsReanchored) {
  Rig rig(ColourMode::xterm256);
  rig.term.wide = {U'\u263A'};
  Frame f = default_frame();
  f.cursor_visible = false;
  put_text(f, 0, 0, "\x01 wide face at the start of the row", 0x0E);
  put_text(f, 0, 1, "next row", 0x0E);
  rig.out.clear();
  rig.renderer.render(f, rig.out);
  rig.term.feed(rig.out);
  EXPECT_EQ(rig.term.at(0, 1).glyph, U'n');  // the row after is untouched by the shift
  EXPECT_EQ(rig.term.at(79, 1).glyph, U' ');
  put_text(f, 40, 0, "X", 0x0E);
  put_text(f, 60, 0, "Y", 0x0E);
  rig.out.clear();
  rig.renderer.render(f, rig.out);
  rig.term.feed(rig.out);
  EXPECT_EQ(rig.term.at(40, 0).glyph, U'X');
  EXPECT_EQ(rig.term.at(60, 0).glyph, U'Y');
  // The next frame starts where the last one's run seemed to end.
  put_text(f, 0, 3, "\x01" "b", 0x0E);
  rig.out.clear();
  rig.renderer.render(f, rig.out);
  rig.term.feed(rig.out);
  put_text(f, 2, 3, "Z", 0x0E);
  rig.out.clear();
  rig.renderer.render(f, rig.out);
  rig.term.feed(rig.out);
  EXPECT_EQ(rig.term.at(2, 3).glyph, U'Z');
  // A run that the terminal wrapped onto the next row: the run after it on
  // the same row cannot trust the row any more.
  put_text(f, 60, 5, std::string(13, '\x01'), 0x0E);
  put_text(f, 79, 5, "B", 0x0E);
  rig.out.clear();
  rig.renderer.render(f, rig.out);
  rig.term.feed(rig.out);
  EXPECT_EQ(rig.term.at(79, 5).glyph, U'B');
  EXPECT_TRUE(rig.term.errors().empty());
}

// Over text, a cursor move is one sequence; over a blank the cell may be
// redrawn too, since the cursor shows its foreground (BlankCells... above).
TEST(Renderer, CursorOnlyChangesAreSingleSequences) {
  struct Case {
    bool visible_before, visible_after;
    int col_after;
    const char* out;
  };
  const Case cases[] = {
      // before  after  col  bytes
      {true, true, 12, "\x1b[13G"},  // CHA: the row is sure
      {true, false, 12, "\x1b[?25l"},
      {false, true, 12, "\x1b[11;13H\x1b[?25h"},
      {false, false, 12, ""},
      {true, true, 0, "\r"},
      {true, true, 70, "\x1b[71G"},
  };
  for (const Case& c : cases) {
    Rig rig(ColourMode::truecolor);
    Frame f = default_frame();
    put_text(f, 0, 10, std::string(80, 'x'), 0x07);
    f.cursor_col = 5;
    f.cursor_row = 10;
    f.cursor_visible = c.visible_before;
    ASSERT_EQ(rig.show(f), "");
    f.cursor_col = c.col_after;
    f.cursor_visible = c.visible_after;
    ASSERT_EQ(rig.show(f), "");
    EXPECT_EQ(rig.out, c.out);
  }
}

// An editor's echo: the glyph goes where the cursor was and leaves the
// terminal cursor just where the machine's now is, so nothing else is sent.
TEST(Renderer, TypedKeyAtTheCursorIsOneGlyph) {
  for (ColourMode mode : ALL_MODES) {
    SCOPED_TRACE(name(mode));
    Rig rig(mode);
    Frame f = default_frame();
    f.cursor_col = 10;
    f.cursor_row = 5;
    ASSERT_EQ(rig.show(f), "");
    put_text(f, 10, 5, "a", 0x07);
    f.cursor_col = 11;
    ASSERT_EQ(rig.show(f), "");
    EXPECT_EQ(rig.out, "\x1b[?2026ha\x1b[?2026l");
  }
}

TEST(Renderer, FramesAreWrappedInSynchronizedOutput) {
  Rig rig(ColourMode::xterm256);
  Frame f = default_frame();
  ASSERT_EQ(rig.show(f), "");
  put_text(f, 1, 1, "hi", 0x0A);
  ASSERT_EQ(rig.show(f), "");
  EXPECT_EQ(rig.out.rfind("\x1b[?2026h", 0), 0u);
  EXPECT_TRUE(rig.out.ends_with("\x1b[?2026l"));
}

TEST(Renderer, LargerTerminalShowsTheScreenCentredInClearMargins) {
  Rig rig(ColourMode::truecolor, 101, 30);  // x0 10, y0 2
  rig.term.scribble();
  Frame f = default_frame();
  for (int i = 0; i < 2000; ++i) f.cells[2 * i + 1] = 0x1F;
  f.cursor_col = 79;
  f.cursor_row = 24;
  ASSERT_EQ(rig.show(f), "");
  EXPECT_EQ(rig.term.cursor_x(), 89);
  EXPECT_EQ(rig.term.cursor_y(), 26);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 101; ++x) {
      bool inside = x >= 10 && x < 90 && y >= 2 && y < 27;
      const Terminal::Cell& c = rig.term.at(x, y);
      if (inside) {
        ASSERT_EQ(c.bg, f.colour[1]) << x << "," << y;
      } else {
        ASSERT_EQ(c.glyph, U' ') << x << "," << y;
        ASSERT_FALSE(c.bg.has_value()) << x << "," << y;
      }
    }
}

TEST(Renderer, ResizeAndInvalidateRedrawEverything) {
  for (int how = 0; how < 3; ++how) {
    SCOPED_TRACE(how);
    Rig rig(ColourMode::xterm256);
    Frame f = default_frame();
    put_text(f, 0, 0, "something", 0x0F);
    ASSERT_EQ(rig.show(f), "");
    rig.term.scribble();
    if (how == 0) rig.renderer.invalidate();
    if (how == 1) rig.renderer.resize(80, 25);  // the same size: still a redraw
    if (how == 2) rig.resize_terminal(90, 40);
    ASSERT_EQ(rig.show(f), "");
    EXPECT_EQ(rig.out.rfind("\x1b[?2026h\x1b[0m\x1b[2J", 0), 0u);
  }
}

TEST(Renderer, SmallTerminalShowsANoticeUntilLargeEnough) {
  struct Case {
    int cols, rows;
    std::vector<std::string> lines;  // centred, top to bottom
  };
  const Case cases[] = {
      {70, 20, {"velkapp needs a terminal of at least 80 x 25; this one is 70 x 20"}},
      {79, 40, {"velkapp needs a terminal of at least 80 x 25; this one is 79 x 40"}},
      {50, 25, {"velkapp needs a terminal of at least 80 x 25;", "this one is 50 x 25"}},
      {30, 3, {"velkapp needs a terminal of at", "this one is 30 x 3"}},
      {120, 24, {"velkapp needs a terminal of at least 80 x 25; this one is 120 x 24"}},
      {20, 1, {"velkapp needs a term"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
    Rig rig(ColourMode::xterm256, c.cols, c.rows);
    rig.term.scribble();
    Frame f = default_frame();
    rig.out.clear();
    rig.renderer.render(f, rig.out);
    rig.term.feed(rig.out);
    EXPECT_TRUE(rig.term.errors().empty());
    EXPECT_FALSE(rig.term.cursor_visible());
    int top = (c.rows - int(c.lines.size())) / 2;
    for (int y = 0; y < c.rows; ++y) {
      std::string row;
      for (int x = 0; x < c.cols; ++x) row += char(rig.term.at(x, y).glyph);
      int k = y - top;
      std::string want(size_t(c.cols), ' ');
      if (k >= 0 && k < int(c.lines.size())) {
        const std::string& line = c.lines[size_t(k)];
        want.replace(size_t(c.cols - int(line.size())) / 2, line.size(), line);
      }
      EXPECT_EQ(row, want) << "row " << y;
    }
    // Frames change nothing while the terminal is small.
    put_text(f, 0, 0, "typing", 0x07);
    rig.out.clear();
    rig.renderer.render(f, rig.out);
    EXPECT_EQ(rig.out, "");
    // Made large enough: the screen comes back whole.
    rig.resize_terminal(80, 25);
    ASSERT_EQ(rig.show(f), "");
  }
}

}  // namespace
