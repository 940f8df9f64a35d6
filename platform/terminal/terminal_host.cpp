#include "terminal_host.h"

#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "machine.h"
#include "signals.h"
#include "tty.h"

namespace pc::term {
namespace {

constexpr size_t READ_CHUNK = 4096;

uint64_t monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(ts.tv_nsec);
}

// The input decoder's clock: an Esc's wait is tens of milliseconds.
uint64_t monotonic_ms() { return monotonic_ns() / 1'000'000u; }

bool gone(short revents) { return (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0; }

}  // namespace

TerminalHost::TerminalHost(int in_fd, int out_fd, ColourMode mode)
    : in_(in_fd), out_(out_fd), renderer_(mode) {
  // The kernel may wake a sleeper up to 50 us late by default; over the 63
  // delays of a fade that adds up. Ask for wake-ups on time instead.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  if (tcgetattr(in_, &found_) != 0)
    throw std::runtime_error(std::string("cannot read the terminal's modes: ") + std::strerror(errno));
  raw_ = raw_modes(found_);
  if (!signals::install({in_, out_, found_, GIVE_BACK_SCREEN}))
    throw std::runtime_error(std::string("cannot watch for signals: ") + std::strerror(errno));
  installed_ = true;
  TermSize size = window_size(out_);
  renderer_.resize(size.cols, size.rows);
  signals::Block hold;
  if (!set_modes(in_, raw_)) {
    int err = errno;
    signals::uninstall();
    installed_ = false;
    throw std::runtime_error(std::string("cannot set the terminal's modes: ") + std::strerror(err));
  }
  write_all(out_, TAKE_SCREEN);
  signals::set_taken(true);
}

TerminalHost::~TerminalHost() { release(); }

void TerminalHost::release() {
  if (!installed_) return;
  signals::Block hold;  // a signal now would give the terminal back twice
  if (signals::taken()) {
    write_all(out_, GIVE_BACK_SCREEN);
    set_modes(in_, found_);
    signals::set_taken(false);
  }
  signals::uninstall();
  installed_ = false;
}

void TerminalHost::take() {
  signals::Block hold;
  // Whoever had the terminal meanwhile may have changed its modes: set ours again.
  if (!set_modes(in_, raw_)) lost_terminal();
  write_all(out_, TAKE_SCREEN);
  signals::set_taken(true);
}

void TerminalHost::apply_signals() {
  bool resumed = signals::take_resumed();
  if (resumed) {
    take();
    renderer_.invalidate();
  }
  if (signals::take_resized() || resumed) {
    TermSize size = window_size(out_);
    renderer_.resize(size.cols, size.rows);
  }
}

void TerminalHost::present(const Machine& m) {
  apply_signals();
  Frame f = capture(m);
  out_buf_.clear();
  renderer_.render(f, out_buf_);
  if (out_buf_.empty()) return;
  signals::HoldStop hold;
  // A stop that came after apply_signals gave the terminal back; the resume
  // redraws everything, so this frame is not needed.
  if (!signals::taken()) return;
  if (!write_all(out_, out_buf_)) lost_terminal();
}

void TerminalHost::poll_keys(Machine& m) {
  // Keys stay in the terminal until getch wants one (see key_pending); only
  // an Esc already read can be due.
  expire_keys(m);
}

bool TerminalHost::key_pending() {
  pollfd p{in_, POLLIN, 0};
  int r;
  do {
    r = ::poll(&p, 1, 0);
  } while (r < 0 && errno == EINTR);
  if (r <= 0) return false;
  if (p.revents & POLLIN) return true;
  if (gone(p.revents)) lost_terminal();
  return false;
}

void TerminalHost::wait_key(Machine& m) {
  // Returns only with no bytes held in the decoder, so that kbhit and the
  // next getch see every key that has been read.
  while (m.keyboard.empty() || decoder_.pending()) {
    pollfd fds[2] = {{in_, POLLIN, 0}, {signals::wake_fd(), POLLIN, 0}};
    int timeout = -1;
    if (decoder_.pending()) {
      uint64_t now = monotonic_ms(), due = decoder_.deadline();
      timeout = due > now ? static_cast<int>(due - now) : 0;
    }
    int r = ::poll(fds, 2, timeout);
    if (r < 0) {
      if (errno == EINTR) continue;
      lost_terminal();
    }
    if (fds[1].revents) {
      signals::drain();
      present(m);  // a resize or a resume: draw again
    }
    if (fds[0].revents & POLLIN) {
      read_keys(m);
    } else if (gone(fds[0].revents)) {
      lost_terminal();
    }
    expire_keys(m);
  }
}

void TerminalHost::wait_until(Machine& m, uint64_t deadline_ns) {
  // The terminal is watched only for a hangup while nothing is pending on
  // it: bytes waiting there stay unread, and watching them would spin.
  bool watch_tty = true;
  for (;;) {
    uint64_t now = monotonic_ns();
    if (now >= deadline_ns) return;
    uint64_t left = deadline_ns - now;
    timespec ts{static_cast<time_t>(left / 1'000'000'000u), static_cast<long>(left % 1'000'000'000u)};
    pollfd fds[2] = {{signals::wake_fd(), POLLIN, 0}, {in_, POLLIN, 0}};
    int r = ::ppoll(fds, watch_tty ? 2 : 1, &ts, nullptr);
    if (r < 0) {
      if (errno == EINTR) continue;
      lost_terminal();
    }
    if (fds[0].revents) {
      signals::drain();
      present(m);
    }
    if (watch_tty && fds[1].revents) {
      if (!(fds[1].revents & POLLIN) && gone(fds[1].revents)) lost_terminal();
      watch_tty = false;
    }
  }
}

uint64_t TerminalHost::now_ns() { return monotonic_ns(); }

void TerminalHost::read_keys(Machine& m) {
  char buf[READ_CHUNK];
  ssize_t n = ::read(in_, buf, sizeof buf);
  if (n < 0) {
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return;
    lost_terminal();  // EIO: the terminal has hung up
  }
  if (n == 0) lost_terminal();
  keys_.clear();
  decoder_.feed(std::string_view(buf, static_cast<size_t>(n)), monotonic_ms(), keys_);
  m.keyboard.bytes.insert(m.keyboard.bytes.end(), keys_.begin(), keys_.end());
}

void TerminalHost::expire_keys(Machine& m) {
  if (!decoder_.pending()) return;
  keys_.clear();
  decoder_.expire(monotonic_ms(), keys_);
  m.keyboard.bytes.insert(m.keyboard.bytes.end(), keys_.begin(), keys_.end());
}

void TerminalHost::lost_terminal() {
  release();
  throw TerminalLost();
}

}  // namespace pc::term
