// The terminal given back exactly, checked on the raw bytes and the termios
// of a real pseudo-terminal: after the normal end, after every signal that
// ends the program, at whatever it was doing, after the terminal goes away,
// and around a suspension. (The tmux runs check the same at the menu the
// way a person sees it; these check the bytes and every mode bit.)
#include <gtest/gtest.h>
#include <signal.h>

#include <ostream>
#include <string>
#include <vector>

#include "pty_harness.h"

namespace {

using e2e::PtyOptions;
using e2e::PtySession;
using e2e::Screen;

constexpr char MENU_TEXT[] = "So You Are Looking To Join The Team?";
constexpr char GONE[] = "velkapp: the terminal has gone away\n";
const Screen::Rgb LIT{85, 255, 85};  // the selected marker, bright green

PtyOptions truecolor(PtyOptions o = {}) {
  o.env.push_back("COLORTERM=truecolor");
  return o;
}

// The menu has faded in and waits for a key: the first marker is lit.
bool menu_idle(const PtySession& p) {
  return e2e::eventually([&] { return e2e::screen_of(p.output()).at(28, 16).fg == LIT; });
}

// The terminal is as the program found it: every termios field, and the
// output leaves no trace: the alternate screen left last, the cursor shown,
// the pen reset, no mode the program turned on still on.
void expect_given_back(const PtySession& p) {
  EXPECT_TRUE(e2e::same_modes(p.modes_now(), p.modes_before()))
      << "now:    " << e2e::describe(p.modes_now()) << "\nbefore: " << e2e::describe(p.modes_before());
  std::string out = p.output();
  EXPECT_TRUE(out.ends_with("\x1b[?1049l")) << "the output does not end by leaving the alternate screen";
  Screen s = e2e::screen_of(out);
  EXPECT_FALSE(s.alternate_screen());
  EXPECT_TRUE(s.cursor_visible());
  EXPECT_TRUE(s.pen_default());
  EXPECT_EQ(s.modes_on(), std::vector<int>{});
}

// Two cells look alike: glyph, background, and the foreground unless blank.
bool looks_alike(const Screen::Cell& a, const Screen::Cell& b) {
  return a.glyph == b.glyph && a.bg == b.bg && (a.glyph == " " || a.fg == b.fg);
}

enum class Phase { menu, fade, editor };

const char* name_of(Phase ph) {
  switch (ph) {
    case Phase::menu: return "AtTheMenu";
    case Phase::fade: return "DuringTheFade";
    case Phase::editor: return "InAnEditor";
  }
  return "";
}

// Brings the program to the phase; false if it never gets there.
bool reach(PtySession& p, Phase ph) {
  switch (ph) {
    case Phase::fade:  // frames are going out: the fade-in has started
      return e2e::wait_for_screen(p, MENU_TEXT);
    case Phase::menu: return menu_idle(p);
    case Phase::editor:
      return menu_idle(p) && p.keys(e2e::ENTER) && e2e::wait_for_screen(p, "Application Output Filename:") &&
             p.keys("app") && e2e::wait_for_screen(p, "Filename: app");
  }
  return false;
}

struct SignalCase {
  int sig;
  Phase phase;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << sigabbrev_np(c.sig) << " " << name_of(c.phase); }

class EndedBySignal : public testing::TestWithParam<SignalCase> {};

TEST_P(EndedBySignal, GivesTheTerminalBackExactly) {
  const SignalCase c = GetParam();
  PtySession p(truecolor());
  ASSERT_TRUE(p.started());
  ASSERT_TRUE(reach(p, c.phase)) << e2e::screen_of(p.output()).text();
  ASSERT_TRUE(p.signal(c.sig));
  auto st = p.wait_exit();
  ASSERT_TRUE(st.has_value()) << "still running after " << sigabbrev_np(c.sig);
  ASSERT_TRUE(WIFSIGNALED(*st)) << "exit status " << WEXITSTATUS(*st);
  EXPECT_EQ(WTERMSIG(*st), c.sig) << "ended by the signal itself, as the shell should see";
  expect_given_back(p);
}

std::vector<SignalCase> signal_cases() {
  std::vector<SignalCase> cases;
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT})
    for (Phase ph : {Phase::menu, Phase::fade, Phase::editor}) cases.push_back({sig, ph});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Pty, EndedBySignal, testing::ValuesIn(signal_cases()),
                         [](const testing::TestParamInfo<SignalCase>& i) {
                           return std::string(sigabbrev_np(i.param.sig)) + name_of(i.param.phase);
                         });

TEST(PtyTerminal, NormalEndGivesTheTerminalBackWithTheKeyLeftForTheShell) {
  PtySession p(truecolor());
  ASSERT_TRUE(menu_idle(p));
  ASSERT_TRUE(p.keys(e2e::ESC));
  ASSERT_TRUE(e2e::wait_for_screen(p, "Press Any Key To Continue"));
  ASSERT_TRUE(p.keys("q"));
  auto st = p.wait_exit();
  ASSERT_TRUE(st.has_value());
  ASSERT_TRUE(WIFEXITED(*st));
  EXPECT_EQ(WEXITSTATUS(*st), 0);
  EXPECT_EQ(p.stderr_text(), "");
  expect_given_back(p);
  EXPECT_EQ(p.left_for_shell(), "q");
}

// The terminal going away: its master closed, as when the window is closed.
// With SIGHUP at its default the program ends by it; under nohup it finds
// end of input on reading (at the menu, in an editor) or an I/O error on
// writing (a fade, the marquee) and ends with the lost-terminal status. The
// terminal is gone, so only the ending can be checked, and that it is not a
// hang or a spin.
struct HangupCase {
  const char* name;
  bool ignore_sighup;
  Phase phase;
  bool end_screen;  // at the end screen's marquee instead
};

void PrintTo(const HangupCase& c, std::ostream* os) { *os << c.name; }

class TerminalGoesAway : public testing::TestWithParam<HangupCase> {};

TEST_P(TerminalGoesAway, EndsTheProgram) {
  const HangupCase c = GetParam();
  PtyOptions o = truecolor();
  o.ignore_sighup = c.ignore_sighup;
  PtySession p(o);
  ASSERT_TRUE(reach(p, c.phase));
  if (c.end_screen) {
    ASSERT_TRUE(p.keys(e2e::ESC));
    ASSERT_TRUE(e2e::wait_for_screen(p, "Press Any Key To Continue"));
  }
  p.hang_up();
  auto st = p.wait_exit();
  ASSERT_TRUE(st.has_value()) << "still running after its terminal went away";
  if (c.ignore_sighup) {
    ASSERT_TRUE(WIFEXITED(*st)) << "ended by signal " << WTERMSIG(*st);
    EXPECT_EQ(WEXITSTATUS(*st), 1);
    EXPECT_EQ(p.stderr_text(), GONE);
  } else {
    ASSERT_TRUE(WIFSIGNALED(*st));
    EXPECT_EQ(WTERMSIG(*st), SIGHUP);
  }
}

INSTANTIATE_TEST_SUITE_P(Pty, TerminalGoesAway,
                         testing::Values(HangupCase{"SighupAtTheMenu", false, Phase::menu, false},
                                         HangupCase{"SighupInAnEditor", false, Phase::editor, false},
                                         HangupCase{"NohupDuringTheFade", true, Phase::fade, false},
                                         HangupCase{"NohupInAnEditor", true, Phase::editor, false},
                                         HangupCase{"NohupAtTheEndScreen", true, Phase::menu, true}),
                         [](const testing::TestParamInfo<HangupCase>& i) { return std::string(i.param.name); });

// End of input while the display stays: standard input on a pty of its own
// whose master closes. The program sees end of input and gives the display
// back as on any other way out.
TEST(PtyTerminal, EndOfInputGivesTheDisplayBack) {
  PtyOptions o = truecolor();
  o.separate_input = true;
  PtySession p(o);
  ASSERT_TRUE(menu_idle(p));
  ASSERT_TRUE(p.keys(e2e::DOWN));  // input reaches it from the other pty
  ASSERT_TRUE(e2e::eventually([&] { return e2e::screen_of(p.output()).at(28, 17).fg == LIT; }));
  p.hang_up();
  auto st = p.wait_exit();
  ASSERT_TRUE(st.has_value());
  ASSERT_TRUE(WIFEXITED(*st));
  EXPECT_EQ(WEXITSTATUS(*st), 1);
  EXPECT_EQ(p.stderr_text(), GONE);
  expect_given_back(p);
}

// Stopped by SIGTSTP, the terminal is the shell's again: its modes as found,
// the alternate screen left. SIGCONT takes it again and sends the whole
// screen: drawn from nothing but the bytes sent after the resume, the screen
// is the menu in every cell and colour.
TEST(PtyTerminal, SuspendGivesTheTerminalBackAndResumeRedrawsEverything) {
  PtyOptions o = truecolor();
  o.launch = e2e::Launch::job_control;
  PtySession p(o);
  ASSERT_TRUE(p.started());
  ASSERT_TRUE(menu_idle(p));
  const Screen menu = e2e::screen_of(p.output());

  ASSERT_TRUE(p.signal(SIGTSTP));
  ASSERT_TRUE(p.wait_stopped());
  {
    SCOPED_TRACE("while stopped");
    expect_given_back(p);
  }

  size_t resumed_at = p.mark();
  ASSERT_TRUE(p.signal(SIGCONT));
  ASSERT_TRUE(p.wait_continued());
  bool redrawn = e2e::eventually([&] {
    Screen s;
    s.scribble();
    s.feed(p.output_since(resumed_at));
    if (!s.alternate_screen() || s.text() != menu.text()) return false;
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c)
        if (!looks_alike(s.at(c, r), menu.at(c, r))) return false;
    return true;
  });
  EXPECT_TRUE(redrawn) << [&] {
    Screen s;
    s.scribble();
    s.feed(p.output_since(resumed_at));
    std::string d;
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c) {
        const Screen::Cell &a = s.at(c, r), &b = menu.at(c, r);
        if (!looks_alike(a, b))
          d += "(" + std::to_string(c) + "," + std::to_string(r) + ") '" + a.glyph + "' " +
               std::to_string(a.fg.r) + "/" + std::to_string(a.bg.r) + " instead of '" + b.glyph + "' " +
               std::to_string(b.fg.r) + "/" + std::to_string(b.bg.r) + "\n";
      }
    return "after the resume, cells that differ:\n" + d.substr(0, 2000);
  }();
  termios raw = p.modes_now();
  EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO | ISIG)) << "raw modes taken again";

  // And it still works: the way out ends normally.
  ASSERT_TRUE(p.keys(e2e::DOWN));
  ASSERT_TRUE(e2e::eventually([&] { return e2e::screen_of(p.output()).at(28, 17).fg == LIT; }));
  ASSERT_TRUE(p.keys(e2e::ESC));
  ASSERT_TRUE(e2e::wait_for_screen(p, "Press Any Key To Continue"));
  ASSERT_TRUE(p.keys("x"));
  auto st = p.wait_exit();
  ASSERT_TRUE(st.has_value());
  EXPECT_TRUE(WIFEXITED(*st) && WEXITSTATUS(*st) == 0);
  expect_given_back(p);
}

}  // namespace
