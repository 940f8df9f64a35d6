// The live host in a real terminal: taking the terminal, giving it back on
// every way out, and keys left for the shell.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "tmux_session.h"

namespace {

using e2e::TmuxSession;

// The built program runs inside a tmux session, is disturbed by a signal, a suspend or a resize,
// and must leave the shell's terminal as it found it. Tests that signal it first wait for the menu
// text, which shows that it has taken the terminal, and then for its pid. Afterwards they wait for
// the program to finish before reading its exit status or checking the terminal.
constexpr char MENU_TEXT[] = "So You Are Looking To Join The Team?";
constexpr char NOT_A_TERMINAL[] = "velkapp: standard input and output must be a terminal\n";

TEST(LiveHost, RefusesToRunWithoutATerminal) {
  int status = -1;
  // Standard error joins the captured output, so the comparison also proves that nothing else was
  // printed.
  std::string out = e2e::run(e2e::shell_quote(VELKAPP_BINARY) + " </dev/null 2>&1", &status);
  EXPECT_EQ(out, NOT_A_TERMINAL);
  EXPECT_EQ(status, 1);
}

TEST(LiveHost, RefusesToRunWithOutputRedirected) {
  // Only the output is redirected here, so the check on standard output is exercised by itself.
  TmuxSession t("> out");
  ASSERT_TRUE(t.wait_until_finished()) << t.screen();
  EXPECT_EQ(t.file("stderr"), NOT_A_TERMINAL);
  EXPECT_EQ(t.file("out"), "");
  EXPECT_EQ(t.status(), 1);
  t.expect_terminal_given_back();
}

TEST(LiveHost, ShowsTheProgramOnTheAlternateScreen) {
  TmuxSession t;
  ASSERT_TRUE(t.wait_for_text(MENU_TEXT)) << t.screen();
  EXPECT_TRUE(t.alternate_screen());
  // Raw mode: typed bytes are not echoed by the terminal and reach the program.
  EXPECT_EQ(t.screen().find("shell screen before the program"), std::string::npos);
  ASSERT_TRUE(t.wait_for_pid());
  // The program would otherwise sit at its menu, so the test ends it with a signal.
  kill(t.pid(), SIGTERM);
  ASSERT_TRUE(t.wait_until_finished());
}

class GivesTheTerminalBack : public testing::TestWithParam<int> {};

TEST_P(GivesTheTerminalBack, OnASignal) {
  const int sig = GetParam();
  TmuxSession t;
  ASSERT_TRUE(t.wait_for_text(MENU_TEXT)) << t.screen();
  ASSERT_TRUE(t.wait_for_pid());
  ASSERT_EQ(kill(t.pid(), sig), 0);
  ASSERT_TRUE(t.wait_until_finished()) << t.screen();
  // A shell reports death by signal n as 128 + n, so SIGTERM (15) gives 143. Cleaning up and then
  // exiting with 0 would fail here.
  EXPECT_EQ(t.status(), 128 + sig) << "ended by the signal itself";
  t.expect_terminal_given_back();
}

INSTANTIATE_TEST_SUITE_P(LiveHost, GivesTheTerminalBack, testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT),
                         [](const testing::TestParamInfo<int>& p) {
                           // The GNU function sigabbrev_np gives the name without its SIG prefix,
                           // such as TERM, which is valid in a test name.
                           return std::string(sigabbrev_np(p.param));
                         });

TEST(LiveHost, GivesTheTerminalBackOnACrash) {
  TmuxSession t;
  ASSERT_TRUE(t.wait_for_text(MENU_TEXT)) << t.screen();
  ASSERT_TRUE(t.wait_for_pid());
  ASSERT_EQ(kill(t.pid(), SIGSEGV), 0);
  ASSERT_TRUE(t.wait_until_finished()) << t.screen();
  EXPECT_EQ(t.status(), 128 + SIGSEGV);
  t.expect_terminal_given_back();
}

TEST(LiveHost, SuspendGivesTheTerminalBackAndResumeRedraws) {
  TmuxSession t;
  ASSERT_TRUE(t.wait_for_text(MENU_TEXT)) << t.screen();
  ASSERT_TRUE(t.wait_for_pid());
  ASSERT_EQ(kill(t.pid(), SIGTSTP), 0);
  ASSERT_TRUE(t.wait_until_stopped()) << t.screen();
  // Stopped: the shell's screen and modes are back while it waits.
  EXPECT_FALSE(t.alternate_screen());
  // The terminal settings recorded while the program is stopped must equal those from before it
  // started.
  EXPECT_EQ(t.file("stty.stopped"), t.file("stty.before"));
  EXPECT_NE(t.screen().find("shell screen before the program"), std::string::npos) << t.screen();
  t.fg();
  // Resuming is asynchronous, so the alternate screen is polled for before the menu is looked for
  // again.
  ASSERT_TRUE(e2e::eventually([&] { return t.alternate_screen(); }));
  ASSERT_TRUE(t.wait_for_text(MENU_TEXT)) << t.screen();
  kill(t.pid(), SIGTERM);
  ASSERT_TRUE(t.wait_until_finished());
  t.expect_terminal_given_back();
}

TEST(LiveHost, ResizeRedrawsCentred) {
  TmuxSession t;
  ASSERT_TRUE(t.wait_for_text(MENU_TEXT)) << t.screen();
  // Centring 80 columns in 100 leaves (100 - 80) / 2 = 10 on each side.
  t.tmux("resize-window -t 0 -x 100 -y 30");
  // The 80-column screen sits 10 columns in: its text moves right.
  ASSERT_TRUE(e2e::eventually([&] {
    std::string s = t.screen();
    size_t at = s.find(MENU_TEXT);
    // The text may be missing while the screen is being redrawn; returning false just polls again.
    if (at == std::string::npos) return false;
    size_t line_start = s.rfind('\n', at);
    // With no newline before the text it is on the first row, which starts at 0; otherwise the row
    // starts just past the newline.
    line_start = line_start == std::string::npos ? 0 : line_start + 1;
    return at - line_start > 30;
  })) << t.screen();
  ASSERT_TRUE(t.wait_for_pid());
  kill(t.pid(), SIGTERM);
  ASSERT_TRUE(t.wait_until_finished());
}

}  // namespace
