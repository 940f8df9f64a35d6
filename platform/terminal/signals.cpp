/*
 * Handlers either write the stored sequence and modes back while g_taken is set, or raise a flag
 * and put a byte in a pipe that the host polls. The host then drains the pipe, consumes the flags
 * and does the redrawing or retaking in ordinary code. g_taken stays 0 from install until the host
 * calls set_taken, so a signal in between leaves the terminal alone.
 */
#include "signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "tty.h"

namespace pc::term::signals {
namespace {

// Signals that end the program: the terminal goes back first, then the
// signal does what it would have done.
constexpr int fatal_signals[] = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT, SIGSEGV,
                                 SIGBUS,  SIGFPE,  SIGILL,  SIGABRT};
// The order must match flag_actions in install, which pairs signal and handler by index.
constexpr int flag_signals[] = {SIGTSTP, SIGCONT, SIGWINCH};

Restore g_restore;
volatile sig_atomic_t g_taken = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_resumed = 0;
int g_pipe[2] = {-1, -1};
struct sigaction g_tstp_action;
struct sigaction g_old_fatal[sizeof fatal_signals / sizeof *fatal_signals];
struct sigaction g_old_flag[sizeof flag_signals / sizeof *flag_signals];
bool g_installed = false;

// Keeps errno, since the interrupted code may be about to test it.
void wake() {
  int saved = errno;
  char c = 1;
  [[maybe_unused]] ssize_t n = ::write(g_pipe[1], &c, 1);  // a full pipe is awake enough
  errno = saved;
}

void give_back() {
  write_all(g_restore.out_fd, g_restore.give_back);
  set_modes(g_restore.in_fd, g_restore.found);
}

extern "C" void on_fatal(int sig) {
  if (g_taken) {
    give_back();
    // Cleared so that neither a second fatal signal nor the host's release() gives the terminal
    // back again.
    g_taken = 0;
  }
  ::signal(sig, SIG_DFL);
  ::raise(sig);  // delivered as the handler returns (a fault: when it recurs)
}

extern "C" void on_tstp(int) {
  int saved = errno;
  if (g_taken) {
    give_back();
    g_taken = 0;
  }
  // Stop the way the default action would, so the shell sees a stopped job.
  ::signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  // The kernel blocks SIGTSTP while its handler runs. Without this the raise would stay pending
  // until the handler returned, with on_tstp installed again, and would re-enter it instead of
  // stopping.
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  ::raise(SIGTSTP);
  // Continued. The host takes the terminal again outside the handler.
  sigaction(SIGTSTP, &g_tstp_action, nullptr);
  g_resumed = 1;
  wake();
  errno = saved;
}

extern "C" void on_cont(int) {
  g_resumed = 1;
  wake();
}

extern "C" void on_winch(int) {
  g_resized = 1;
  wake();
}

struct sigaction action_for(void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  return sa;
}

void handled_set(sigset_t& s) {
  sigemptyset(&s);
  for (int sig : fatal_signals) sigaddset(&s, sig);
  for (int sig : flag_signals) sigaddset(&s, sig);
}

}  // namespace

bool install(const Restore& r) {
  if (g_installed) return true;
  // Non-blocking at both ends: a handler cannot hang on a full pipe, and drain() ends once the
  // pipe is empty.
  if (pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0) return false;
  g_restore = r;
  for (size_t i = 0; i < sizeof fatal_signals / sizeof *fatal_signals; ++i) {
    sigaction(fatal_signals[i], nullptr, &g_old_fatal[i]);
    // A signal ignored at start (nohup, a background job) stays ignored.
    if (g_old_fatal[i].sa_handler == SIG_IGN) continue;
    struct sigaction sa = action_for(on_fatal);
    sigaction(fatal_signals[i], &sa, nullptr);
  }
  // Kept in a global because on_tstp puts it back after each stop.
  g_tstp_action = action_for(on_tstp);
  struct sigaction cont = action_for(on_cont);
  struct sigaction winch = action_for(on_winch);
  const struct sigaction* flag_actions[] = {&g_tstp_action, &cont, &winch};
  for (size_t i = 0; i < sizeof flag_signals / sizeof *flag_signals; ++i)
    sigaction(flag_signals[i], flag_actions[i], &g_old_flag[i]);
  g_installed = true;
  return true;
}

void uninstall() {
  if (!g_installed) return;
  for (size_t i = 0; i < sizeof fatal_signals / sizeof *fatal_signals; ++i)
    sigaction(fatal_signals[i], &g_old_fatal[i], nullptr);
  for (size_t i = 0; i < sizeof flag_signals / sizeof *flag_signals; ++i)
    sigaction(flag_signals[i], &g_old_flag[i], nullptr);
  g_taken = 0;
  ::close(g_pipe[0]);
  ::close(g_pipe[1]);
  g_pipe[0] = g_pipe[1] = -1;
  g_installed = false;
}

void set_taken(bool taken) { g_taken = taken ? 1 : 0; }
bool taken() { return g_taken != 0; }

int wake_fd() { return g_pipe[0]; }

void drain() {
  char buf[64];
  while (::read(g_pipe[0], buf, sizeof buf) > 0) {
  }
}

// The flag is cleared before the caller acts on it, so a resize during that work sets it anew.
bool take_resized() {
  if (!g_resized) return false;
  g_resized = 0;
  return true;
}

bool take_resumed() {
  if (!g_resumed) return false;
  g_resumed = 0;
  return true;
}

Block::Block() {
  sigset_t s;
  handled_set(s);
  // Saving the old mask lets Blocks nest: take() can fail into release(), which holds its own.
  sigprocmask(SIG_BLOCK, &s, &old_);
}

Block::~Block() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

HoldStop::HoldStop() {
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, SIGTSTP);
  sigprocmask(SIG_BLOCK, &s, &old_);
}

HoldStop::~HoldStop() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

}  // namespace pc::term::signals
