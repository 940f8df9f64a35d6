// Bad input and faults through a real pseudo-terminal: answers on disk when
// the program is killed, a failing disk, floods, random bytes and terminal
// replies nobody asked for.
#include <gtest/gtest.h>
#include <signal.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "pty_harness.h"

namespace {

using e2e::PtyOptions;
using e2e::PtySession;
using e2e::Screen;

const Screen::Rgb LIT{85, 255, 85};  // the selected marker, bright green
constexpr size_t ART_BYTES = 2677, COMMENT_BYTES = 1920, ART_ANSWERS = 757;
constexpr char COMMENTS_PROMPT[] = "Comments to the Staff: ";
constexpr char END_TEXT[] = "Press Any Key To Continue";

PtyOptions truecolor() {
  PtyOptions o;
  o.env.push_back("COLORTERM=truecolor");
  return o;
}

// The menu waits for a key with the first entry lit (the screen now shown,
// not an earlier one).
bool menu_idle(const PtySession& p) {
  return e2e::eventually([&] { return e2e::screen_of(p.output()).at(28, 16).fg == LIT; });
}

// A row of the screen now shown starts with text.
bool row_starts(const PtySession& p, const std::string& text) {
  return e2e::eventually([&] {
    Screen s = e2e::screen_of(p.output());
    for (int r = 0; r < 25; ++r)
      if (s.row(r).starts_with(text)) return true;
    return false;
  });
}

// From the menu into the art form's comments, every other answer empty.
bool reach_comments(PtySession& p) {
  return menu_idle(p) && p.keys(e2e::ENTER) && e2e::wait_for_screen(p, "Application Output Filename:") &&
         p.keys("app.txt" + std::string(14, '\r')) && e2e::wait_for_screen(p, COMMENTS_PROMPT);
}

// The way out still works: Esc, the end screen, a key, a normal end.
void expect_still_responds(PtySession& p) {
  ASSERT_TRUE(p.keys(e2e::ESC));
  ASSERT_TRUE(e2e::wait_for_screen(p, END_TEXT)) << e2e::screen_of(p.output()).text();
  ASSERT_TRUE(p.keys("q"));
  auto st = p.wait_exit();
  ASSERT_TRUE(st.has_value()) << "still running";
  ASSERT_TRUE(WIFEXITED(*st)) << "ended by signal " << WTERMSIG(*st);
  EXPECT_EQ(WEXITSTATUS(*st), 0);
  EXPECT_EQ(p.stderr_text(), "");
}

std::string field(const std::string& text, size_t width) {
  std::string f = text;
  f.resize(width, '\0');
  return f;
}

TEST(PtyFaults, KilledInTheMiddleOfAFormLeavesEveryAnswerGivenOnDisk) {
  PtySession p(truecolor());
  ASSERT_TRUE(menu_idle(p));
  ASSERT_TRUE(p.keys(e2e::ENTER));
  ASSERT_TRUE(e2e::wait_for_screen(p, "Application Output Filename:"));
  ASSERT_TRUE(p.keys("app.txt\rNeo\rThomas Anderson\rZion BBS\r"));
  ASSERT_TRUE(row_starts(p, "2 ")) << e2e::screen_of(p.output()).text();
  ASSERT_TRUE(p.keys("half an answer"));
  ASSERT_TRUE(row_starts(p, "2 half an answer"));
  ASSERT_TRUE(p.signal(SIGKILL));
  ASSERT_TRUE(p.wait_exit().has_value());
  EXPECT_EQ(p.file("app.txt"), field("Neo", 16) + field("Thomas Anderson", 16) + field("Zion BBS", 77))
      << "the answers given, each at its full width; the one being typed not yet";
}

TEST(PtyFaults, AFailingDiskIsReportedOnTheScreen) {
  PtySession p(truecolor());
  ASSERT_TRUE(menu_idle(p));
  ASSERT_TRUE(p.keys(e2e::ENTER));
  ASSERT_TRUE(e2e::wait_for_screen(p, "Application Output Filename:"));
  ASSERT_TRUE(p.keys("/dev/full\rNeo\r"));
  ASSERT_TRUE(e2e::wait_for_screen(p, "Error writing /dev/full... the application is incomplete."))
      << e2e::screen_of(p.output()).text();
  ASSERT_TRUE(e2e::wait_for_screen(p, "Press any key to continue."));
  EXPECT_FALSE(e2e::screen_of(p.output()).shows("Real Name:")) << "nothing more is asked";
  ASSERT_TRUE(p.keys("x"));
  ASSERT_TRUE(menu_idle(p)) << "back at the menu";
  expect_still_responds(p);
}

// What the comment editor keeps of keys that only type or break lines: the
// first 1920 bytes' worth, Enter as CR LF while two bytes are left.
std::string comment_block(const std::string& keys) {
  std::string block;
  for (char k : keys) {
    if (k == '\r') {
      if (block.size() + 2 <= COMMENT_BYTES) block += "\r\n";
    } else if (block.size() < COMMENT_BYTES) {
      block += k;
    }
  }
  block.resize(COMMENT_BYTES, '\0');
  return block;
}

struct Flood {
  const char* name;
  std::string bytes;  // sent at once
  std::string keys;   // what they type
};

std::vector<Flood> floods() {
  std::string letters;
  for (size_t i = 0; i < 100'000; ++i) letters += static_cast<char>('a' + (i * 7) % 26);
  std::string lines;
  for (int n = 0; lines.size() < 100'000 - 12; ++n)
    lines += "line " + std::to_string(n) + ": the quick brown fox jumps over the lazy dog\r";
  lines.resize(100'000 - 12, 'x');
  return {
      {"LettersSentAtOnce", letters, letters},
      {"LinesPastedInPasteMarks", "\x1b[200~" + lines + "\x1b[201~", lines},
  };
}

void PrintTo(const Flood& f, std::ostream* os) { *os << f.name; }

class FloodInTheCommentEditor : public testing::TestWithParam<Flood> {};

TEST_P(FloodInTheCommentEditor, KeepsTheFirstBytesAndGoesOn) {
  const Flood& f = GetParam();
  ASSERT_EQ(f.bytes.size(), 100'000u);
  PtySession p(truecolor());
  ASSERT_TRUE(reach_comments(p));
  ASSERT_TRUE(p.keys(f.bytes)) << "the program stopped taking keys";
  ASSERT_TRUE(p.keys(e2e::ESC));
  ASSERT_TRUE(menu_idle(p)) << "Esc finishes the form and the menu comes back";
  std::string file = p.file("app.txt");
  ASSERT_EQ(file.size(), ART_BYTES);
  EXPECT_EQ(file.substr(0, ART_ANSWERS), std::string(ART_ANSWERS, '\0'));
  EXPECT_EQ(file.substr(ART_ANSWERS), comment_block(f.keys));
  expect_still_responds(p);
}

INSTANTIATE_TEST_SUITE_P(Pty, FloodInTheCommentEditor, testing::ValuesIn(floods()),
                         [](const testing::TestParamInfo<Flood>& i) { return std::string(i.param.name); });

TEST(PtyFaults, FloodShowsTheCommentAsTyped) {
  // 1920 letters without Enter fill the screen from the prompt to the bottom
  // row exactly; the 98,080 after them are refused and draw nothing.
  PtySession p(truecolor());
  ASSERT_TRUE(reach_comments(p));
  const std::string letters = floods()[0].bytes;
  ASSERT_TRUE(p.keys(letters));
  std::string shown = COMMENTS_PROMPT + letters.substr(0, COMMENT_BYTES);
  shown.resize(2000, ' ');
  std::string expected;
  for (int r = 0; r < 25; ++r) expected += shown.substr(static_cast<size_t>(r) * 80, 80) + "\n";
  EXPECT_TRUE(e2e::eventually([&] { return e2e::screen_of(p.output()).text() == expected; }))
      << e2e::screen_of(p.output()).text();
}

// Random bytes such as line noise or a binary file sent to the terminal,
// made of whole pieces: single bytes, CSI and SS3 sequences with random
// parameters, OSC strings, Alt with a byte, broken UTF-8. No piece is Esc on
// its own, and at the menu none is Enter (nor the keypad's Enter, SS3 M, nor
// an Alt+O that the next piece could make into one), so the program stays
// where it is.
std::string noise(unsigned seed, size_t n, bool enter_allowed) {
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return static_cast<char>(std::uniform_int_distribution<int>(lo, hi)(rng)); };
  std::string s;
  while (s.size() < n) {
    switch (rng() % 6) {
      case 0:
      case 1: {
        char b = pick(0, 255);
        if (b == '\x1b' || (!enter_allowed && (b == '\r' || b == '\n'))) continue;
        s += b;
        break;
      }
      case 2: {
        std::string seq = rng() % 2 ? "\x1b[" : "\x1bO";
        for (int k = static_cast<int>(rng() % 8); k > 0; --k) seq += pick(0x20, 0x3f);
        seq += pick(0x40, 0x7e);
        if (!enter_allowed && seq[1] == 'O' && seq.back() == 'M') continue;
        s += seq;
        break;
      }
      case 3: {
        s += "\x1b]";
        for (int k = static_cast<int>(rng() % 40); k > 0; --k) s += pick(0x20, 0x7e);
        s += rng() % 2 ? "\x07" : "\x1b\\";
        break;
      }
      case 4: {
        char b = pick(0x20, 0x7e);
        if (!enter_allowed && b == 'O') continue;
        s += "\x1b" + std::string(1, b);
        break;
      }
      case 5: {
        s += pick(0xc0, 0xff);
        for (int k = static_cast<int>(rng() % 3); k > 0; --k) s += pick(0x80, 0xbf);
        break;
      }
    }
  }
  return s;
}

TEST(PtyFaults, RandomBytesAtTheMenu) {
  PtySession p(truecolor());
  ASSERT_TRUE(menu_idle(p));
  ASSERT_TRUE(p.keys(noise(1, 20'000, false))) << "the program stopped taking keys";
  ASSERT_TRUE(p.signal(0)) << "the program is gone";
  expect_still_responds(p);
}

TEST(PtyFaults, RandomBytesInTheCommentEditor) {
  PtySession p(truecolor());
  ASSERT_TRUE(reach_comments(p));
  ASSERT_TRUE(p.keys(noise(2, 20'000, true))) << "the program stopped taking keys";
  ASSERT_TRUE(p.keys(e2e::ESC));
  ASSERT_TRUE(menu_idle(p)) << e2e::screen_of(p.output()).text();
  EXPECT_EQ(p.file("app.txt").size(), ART_BYTES);
  expect_still_responds(p);
}

// Replies a terminal sends for queries the program never made (left over
// from an earlier program, or a late answer): cursor position, device
// attributes, focus, paste marks, a colour report (OSC 11, both endings).
const std::string REPLIES[] = {
    "\x1b[12;40R", "\x1b[?62;22c", "\x1b[I", "\x1b[O", "\x1b[200~", "\x1b[201~",
    "\x1b]11;rgb:0000/0000/0000\x1b\\", "\x1b]10;rgb:ffff/ffff/ffff\x07",
};

TEST(PtyFaults, UnaskedRepliesInAnEditorAreDroppedNotTyped) {
  PtySession p(truecolor());
  ASSERT_TRUE(reach_comments(p));
  std::string typed, sent;
  char letter = 'a';
  for (const std::string& r : REPLIES) {
    sent += std::string(1, letter) + r;
    typed += letter++;
  }
  ASSERT_TRUE(p.keys(sent + "z"));
  typed += 'z';
  ASSERT_TRUE(e2e::wait_for_screen(p, COMMENTS_PROMPT + typed)) << e2e::screen_of(p.output()).text();
  Screen s = e2e::screen_of(p.output());
  EXPECT_EQ(s.row(0), COMMENTS_PROMPT + typed + std::string(80 - 23 - typed.size(), ' '));
  EXPECT_EQ(s.row(1), std::string(80, ' '));
  ASSERT_TRUE(p.keys(e2e::ESC));
  ASSERT_TRUE(menu_idle(p));
  EXPECT_EQ(p.file("app.txt").substr(ART_ANSWERS), comment_block(typed));
}

TEST(PtyFaults, UnaskedRepliesAtTheMenuAreNotKeys) {
  // None of them moves the selection, leaves the menu or starts a form: the
  // one Down after them moves the selection by one, and Esc still leaves.
  PtySession p(truecolor());
  ASSERT_TRUE(menu_idle(p));
  std::string all;
  for (const std::string& r : REPLIES) all += r;
  ASSERT_TRUE(p.keys(all + e2e::DOWN));
  ASSERT_TRUE(e2e::eventually([&] {
    Screen s = e2e::screen_of(p.output());
    return s.at(28, 17).fg == LIT && !(s.at(28, 16).fg == LIT) && !(s.at(28, 18).fg == LIT);
  })) << e2e::screen_of(p.output()).text();
  expect_still_responds(p);
}

}  // namespace
