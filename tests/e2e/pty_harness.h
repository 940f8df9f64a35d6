// Runs the built program on a fresh pseudo-terminal of 80 x 25 and keeps
// every byte it writes, so a test can check the raw output (frames, modes,
// what goes out on a signal) and the terminal's modes (termios) exactly.
//
// The pty starts in modes a shell would leave (cooked, echo, signals from
// keys) with a few odd settings, so that a program that "restores" some
// standard modes instead of the ones it found is caught. The harness keeps
// its own descriptor on the slave: the terminal outlives the program, its
// modes can be read afterwards, and a key the program left unread can be
// read as the shell would read it.
//
// Launch::direct runs the program as the session leader on the pty, as a
// terminal emulator would (closing the master sends it SIGHUP). With
// Launch::job_control a small stand-in for a shell leads the session and runs
// the program as its foreground job in a process group of its own, so that a
// stop really stops it (the kernel drops SIGTSTP for an orphaned group).
//
// A reader thread drains the master all the time, so the program never
// blocks on its output. Waits poll with the generous PATIENCE; nothing here
// asserts on time.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tmux_session.h"  // PATIENCE, eventually, read_file

namespace e2e {

enum class Launch { direct, job_control };

struct PtyOptions {
  std::vector<std::string> env;  // "NAME=value", on top of TERM and LANG
  Launch launch = Launch::direct;
  bool ignore_sighup = false;     // as under nohup
  bool separate_input = false;    // standard input on a second pty of its own
};

// The modes the pty is handed over in.
inline termios shell_modes(termios t) {
  t.c_iflag |= IUTF8 | IXANY;
  t.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
  t.c_cc[VERASE] = 8;
  t.c_cc[VKILL] = 0x15;
  t.c_cc[VMIN] = 3;  // meaningless in canonical mode, but must come back
  return t;
}

inline bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

inline std::string describe(const termios& t) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "iflag %o oflag %o cflag %o lflag %o", t.c_iflag, t.c_oflag,
                t.c_cflag, t.c_lflag);
  std::string s = buf;
  s += " cc";
  for (cc_t c : t.c_cc) s += " " + std::to_string(c);
  return s;
}

class PtySession {
 public:
  explicit PtySession(PtyOptions o = {}) : opt_(std::move(o)) {
    char tmpl[] = "/tmp/velkapp-pty-XXXXXX";
    dir_ = mkdtemp(tmpl);
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return;
    termios t{};
    tcgetattr(slave_, &t);
    t = shell_modes(t);
    tcsetattr(slave_, TCSANOW, &t);
    tcgetattr(master_, &before_);  // on Linux the master reports the slave's modes
    slave_name_ = ptsname(master_);
    if (opt_.separate_input) {
      if (openpty(&in_master_, &in_slave_, nullptr, nullptr, &ws) != 0) return;
      in_slave_name_ = ptsname(in_master_);
    }
    for (int fd : {master_, slave_, in_master_, in_slave_})
      if (fd >= 0) fcntl(fd, F_SETFD, FD_CLOEXEC);
    start();
    reader_ = std::thread([this] { read_loop(); });
  }

  ~PtySession() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      if (opt_.launch == Launch::job_control) kill(pid_, SIGCONT);
      wait_exit();
    }
    stop_reader();
    for (int fd : {master_, slave_, in_master_, in_slave_, report_})
      if (fd >= 0) close(fd);
    if (shell_ > 0) waitpid(shell_, nullptr, 0);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  const fs::path& dir() const { return dir_; }
  std::string file(const std::string& name) const { return read_file(dir_ / name).value_or(""); }
  std::string stderr_text() const { return file("stderr"); }

  // Everything the program has written so far, and how much that is.
  std::string output() const {
    std::lock_guard<std::mutex> l(mu_);
    return out_;
  }
  size_t mark() const {
    std::lock_guard<std::mutex> l(mu_);
    return out_.size();
  }
  std::string output_since(size_t mark) const {
    std::lock_guard<std::mutex> l(mu_);
    return mark < out_.size() ? out_.substr(mark) : std::string();
  }

  // Writes key bytes to the terminal, all of them unless the program stops
  // taking them for PATIENCE.
  bool keys(const std::string& bytes) const {
    int fd = opt_.separate_input ? in_master_ : master_;
    size_t done = 0;
    auto give_up = std::chrono::steady_clock::now() + PATIENCE;
    while (done < bytes.size()) {
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, 20) <= 0) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        continue;
      }
      ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
      if (n > 0) done += static_cast<size_t>(n);
    }
    return true;
  }

  bool signal(int sig) const { return pid_ > 0 && kill(pid_, sig) == 0; }

  // The terminal goes away: the master (of the input pty, with
  // separate_input) is closed.
  void hang_up() {
    if (opt_.separate_input) {
      close(in_master_);
      close(in_slave_);
      in_master_ = in_slave_ = -1;
      return;
    }
    stop_reader();
    close(slave_);
    close(master_);
    slave_ = master_ = -1;
  }

  // Waits for the program to end; its wait status, or nothing after PATIENCE.
  std::optional<int> wait_exit() {
    if (ended_) return status_;
    bool done = eventually([&] { return poll_status() && ended_; });
    if (!done) return std::nullopt;
    // The last bytes it wrote may still be in the pty: let the reader take them.
    drain();
    return status_;
  }
  // Waits until the program is stopped (job control only).
  bool wait_stopped() {
    return eventually([&] { return poll_status() && stopped_; });
  }
  bool wait_continued() {
    return eventually([&] { return poll_status() && !stopped_; });
  }

  // Polls until the output holds needle (after `from`).
  bool wait_for_output(const std::string& needle, size_t from = 0) const {
    return eventually([&] { return output_since(from).find(needle) != std::string::npos; });
  }

  // The terminal's modes now, and as they were before the program started.
  termios modes_now() const {
    termios t{};
    tcgetattr(master_, &t);
    return t;
  }
  const termios& modes_before() const { return before_; }

  // What the shell could read after the program: keys left waiting.
  std::string left_for_shell() const {
    std::string s;
    for (;;) {
      pollfd p{slave_, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return s;
      char buf[256];
      ssize_t n = read(slave_, buf, sizeof buf);
      if (n <= 0) return s;
      s.append(buf, static_cast<size_t>(n));
    }
  }

 private:
  void start() {
    std::vector<std::string> env = {"TERM=xterm-256color", "LANG=C.UTF-8", "PATH=/usr/bin:/bin"};
    for (const std::string& e : opt_.env) env.push_back(e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string err = (dir_ / "stderr").string();
    char* argv[] = {const_cast<char*>(VELKAPP_BINARY), nullptr};

    int report[2] = {-1, -1};
    if (opt_.launch == Launch::job_control && pipe2(report, O_CLOEXEC) != 0) return;
    pid_t child = fork();
    if (child < 0) return;
    if (child == 0) {
      // Only async-signal-safe calls from here to exec.
      setsid();
      int tty = open(slave_name_.c_str(), O_RDWR);  // a session leader's first tty: its ctty
      if (tty < 0) _exit(126);
      ioctl(tty, TIOCSCTTY, 0);
      int in = opt_.separate_input ? open(in_slave_name_.c_str(), O_RDWR | O_NOCTTY) : tty;
      int errfd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || errfd < 0 || chdir(dir_.c_str()) != 0) _exit(126);
      for (int fd : {master_, slave_, in_master_, in_slave_, report[0]})
        if (fd >= 0) close(fd);
      if (opt_.launch == Launch::direct) {
        exec_program(in, tty, errfd, argv, envp.data());
      }
      run_shell(in, tty, errfd, report[1], argv, envp.data());
    }
    if (opt_.launch == Launch::direct) {
      pid_ = child;
      return;
    }
    shell_ = child;
    close(report[1]);
    report_ = report[0];
    pid_t program = 0;
    auto give_up = std::chrono::steady_clock::now() + PATIENCE;
    while (std::chrono::steady_clock::now() < give_up) {
      pollfd p{report_, POLLIN, 0};
      if (poll(&p, 1, 50) > 0) {
        if (read(report_, &program, sizeof program) == sizeof program) pid_ = program;
        break;
      }
    }
  }

  [[noreturn]] void exec_program(int in, int tty, int errfd, char** argv, char** envp) const {
    dup2(in, STDIN_FILENO);
    dup2(tty, STDOUT_FILENO);
    dup2(errfd, STDERR_FILENO);
    for (int fd : {in, tty, errfd})
      if (fd > STDERR_FILENO) close(fd);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);
    if (opt_.ignore_sighup) ::signal(SIGHUP, SIG_IGN);
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    execve(VELKAPP_BINARY, argv, envp);
    _exit(127);
  }

  // The stand-in shell: runs the program as its foreground job and reports
  // its pid, then every change of its state (wait status), on `report`.
  [[noreturn]] void run_shell(int in, int tty, int errfd, int report, char** argv, char** envp) const {
    for (int sig : {SIGTTOU, SIGTTIN, SIGTSTP, SIGINT, SIGQUIT, SIGHUP}) ::signal(sig, SIG_IGN);
    int go[2];
    if (pipe(go) != 0) _exit(126);
    pid_t job = fork();
    if (job < 0) _exit(126);
    if (job == 0) {
      setpgid(0, 0);
      close(go[1]);
      char c;
      while (read(go[0], &c, 1) < 0 && errno == EINTR) {
      }
      close(go[0]);
      close(report);
      exec_program(in, tty, errfd, argv, envp);
    }
    setpgid(job, job);
    tcsetpgrp(tty, job);
    close(go[1]);
    close(go[0]);
    [[maybe_unused]] ssize_t w = write(report, &job, sizeof job);
    for (;;) {
      int st = 0;
      pid_t r = waitpid(job, &st, WUNTRACED | WCONTINUED);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) _exit(0);
      w = write(report, &st, sizeof st);
      if (WIFEXITED(st) || WIFSIGNALED(st)) _exit(0);
    }
  }

  // Takes in what is known of the program's state; false while nothing is.
  bool poll_status() {
    if (ended_) return true;
    if (opt_.launch == Launch::direct) {
      int st = 0;
      pid_t r = waitpid(pid_, &st, WNOHANG);
      if (r == pid_) {
        status_ = st;
        ended_ = true;
      }
      return true;
    }
    for (;;) {
      pollfd p{report_, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return true;
      int st = 0;
      if (read(report_, &st, sizeof st) != sizeof st) return true;
      if (WIFSTOPPED(st)) {
        stopped_ = true;
      } else if (WIFCONTINUED(st)) {
        stopped_ = false;
      } else {
        stopped_ = false;
        status_ = st;
        ended_ = true;
      }
    }
  }

  void read_loop() {
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      int r = poll(&p, 1, 20);
      if (r <= 0) continue;
      if (!(p.revents & POLLIN)) {
        std::this_thread::sleep_for(10ms);  // no slave open just now
        continue;
      }
      char buf[65536];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n > 0) {
        std::lock_guard<std::mutex> l(mu_);
        out_.append(buf, static_cast<size_t>(n));
      }
    }
  }

  // Waits until the reader has found the master empty twice in a row.
  void drain() const {
    int quiet = 0;
    size_t last = mark();
    eventually([&] {
      size_t now = mark();
      quiet = now == last ? quiet + 1 : 0;
      last = now;
      return quiet >= 3;
    });
  }

  void stop_reader() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
  }

  PtyOptions opt_;
  fs::path dir_;
  int master_ = -1, slave_ = -1, in_master_ = -1, in_slave_ = -1, report_ = -1;
  std::string slave_name_, in_slave_name_;
  termios before_{};
  pid_t pid_ = 0, shell_ = 0;
  bool ended_ = false, stopped_ = false;
  int status_ = 0;
  std::atomic<bool> stop_{false};
  std::thread reader_;
  mutable std::mutex mu_;
  std::string out_;
};

// What a terminal makes of the program's output: enough of xterm for what
// the renderer and the host send (CUP, CHA, CR, LF, BS, SGR, ED 2, DEC
// private modes, the alternate screen, CAN, OSC strings skipped), with the
// modes and the pen it is left in.
class Screen {
 public:
  struct Rgb {
    int r = -1, g = -1, b = -1;  // -1: the terminal's default
    bool operator==(const Rgb&) const = default;
  };
  struct Cell {
    std::string glyph = " ";
    Rgb fg, bg;
  };

  Screen() : grid_(80 * 25) {}

  // Junk in every cell, as a terminal someone else drew on: a redraw must
  // cover it.
  void scribble() {
    for (Cell& c : grid_) c = Cell{"#", Rgb{1, 2, 3}, Rgb{4, 5, 6}};
  }

  void feed(const std::string& s) {
    for (char c : s) byte(static_cast<unsigned char>(c));
  }

  const Cell& at(int col, int row) const { return grid_[static_cast<size_t>(row * 80 + col)]; }
  std::string row(int r) const {
    std::string s;
    for (int c = 0; c < 80; ++c) s += at(c, r).glyph;
    return s;
  }
  std::string text() const {
    std::string s;
    for (int r = 0; r < 25; ++r) s += row(r) + "\n";
    return s;
  }
  bool shows(const std::string& needle) const {
    for (int r = 0; r < 25; ++r)
      if (row(r).find(needle) != std::string::npos) return true;
    return false;
  }
  // Where needle starts on the screen, or {-1, -1}.
  std::pair<int, int> find(const std::string& needle) const {
    for (int r = 0; r < 25; ++r) {
      size_t at_byte = row(r).find(needle);
      if (at_byte == std::string::npos) continue;
      std::string before = row(r).substr(0, at_byte);
      int col = 0;
      for (unsigned char b : before) col += (b & 0xC0) != 0x80;
      return {col, r};
    }
    return {-1, -1};
  }

  bool alternate_screen() const { return mode_on(1049); }
  bool cursor_visible() const { return !modes_.count(25) || modes_.at(25); }
  bool pen_default() const { return pen_fg_ == Rgb{} && pen_bg_ == Rgb{} && !pen_other_; }
  // DEC private modes whose last setting was on, the cursor's (25, on by
  // default) left out.
  std::vector<int> modes_on() const {
    std::vector<int> on;
    for (auto [m, v] : modes_)
      if (v && m != 25) on.push_back(m);
    return on;
  }
  bool mode_on(int m) const { return modes_.count(m) && modes_.at(m); }
  int frames_begun() const { return frames_; }

 private:
  enum class St { ground, esc, csi, osc, osc_esc };

  void byte(unsigned char b) {
    switch (st_) {
      case St::ground: ground(b); return;
      case St::esc:
        if (b == '[') {
          st_ = St::csi;
          seq_.clear();
        } else if (b == ']' || b == 'P' || b == '_' || b == '^') {
          st_ = St::osc;
        } else {
          st_ = St::ground;
        }
        return;
      case St::csi:
        if (b == 0x18 || b == 0x1a) {
          st_ = St::ground;
        } else if (b == 0x1b) {
          st_ = St::esc;
        } else if (b >= 0x40 && b <= 0x7e) {
          st_ = St::ground;
          csi(static_cast<char>(b));
        } else {
          seq_ += static_cast<char>(b);
        }
        return;
      case St::osc:
        if (b == 7 || b == 0x18 || b == 0x1a) st_ = St::ground;
        if (b == 0x1b) st_ = St::osc_esc;
        return;
      case St::osc_esc: st_ = b == '\\' ? St::ground : St::osc; return;
    }
  }

  void ground(unsigned char b) {
    if (b == 0x1b) {
      utf8_.clear();
      st_ = St::esc;
    } else if (b == '\r') {
      x_ = 0;
    } else if (b == '\n') {
      if (y_ < 24) ++y_;
    } else if (b == 8) {
      if (x_ > 0) --x_;
    } else if (b < 0x20 || b == 0x7f) {
      // other controls draw nothing
    } else if ((b & 0xC0) == 0x80) {
      if (utf8_.empty()) return;  // a stray continuation byte draws nothing
      utf8_ += static_cast<char>(b);
      if (static_cast<int>(utf8_.size()) == utf8_need_) {
        put(utf8_);
        utf8_.clear();
      }
    } else if (b >= 0xC0) {
      utf8_ = std::string(1, static_cast<char>(b));
      utf8_need_ = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    } else {
      put(std::string(1, static_cast<char>(b)));
    }
  }

  void put(const std::string& g) {
    if (x_ >= 80) {  // autowrap, deferred as xterm does
      x_ = 0;
      if (y_ < 24) ++y_;
    }
    Cell& c = grid_[static_cast<size_t>(y_ * 80 + x_)];
    c.glyph = g;
    c.fg = pen_fg_;
    c.bg = pen_bg_;
    ++x_;
  }

  std::vector<int> params(bool& priv) const {
    std::string s = seq_;
    priv = !s.empty() && s[0] == '?';
    if (priv) s.erase(0, 1);
    std::vector<int> p{-1};
    for (char c : s) {
      if (c == ';') {
        p.push_back(-1);
      } else if (c >= '0' && c <= '9') {
        p.back() = std::max(p.back(), 0) * 10 + (c - '0');
      }
    }
    return p;
  }

  void csi(char final_byte) {
    bool priv = false;
    std::vector<int> p = params(priv);
    auto arg = [&](size_t k, int dflt) { return k < p.size() && p[k] >= 0 ? p[k] : dflt; };
    if (priv) {
      if (final_byte != 'h' && final_byte != 'l') return;
      for (int m : p) {
        bool on = final_byte == 'h';
        if (m == 1049 && on != mode_on(1049)) clear();
        if (m == 2026 && on) ++frames_;
        modes_[m] = on;
      }
      return;
    }
    switch (final_byte) {
      case 'H':
        y_ = std::clamp(arg(0, 1), 1, 25) - 1;
        x_ = std::clamp(arg(1, 1), 1, 80) - 1;
        break;
      case 'G': x_ = std::clamp(arg(0, 1), 1, 80) - 1; break;
      case 'J':
        if (arg(0, 0) == 2) clear();
        break;
      case 'm': sgr(p); break;
      default: break;
    }
  }

  void clear() {
    for (Cell& c : grid_) c = Cell{" ", Rgb{}, pen_bg_};
  }

  void sgr(const std::vector<int>& p) {
    for (size_t k = 0; k < p.size(); ++k) {
      int v = p[k] < 0 ? 0 : p[k];
      auto colour = [&](Rgb& into) {
        if (k + 4 < p.size() && p[k + 1] == 2) {
          into = {p[k + 2], p[k + 3], p[k + 4]};
          k += 4;
        } else if (k + 2 < p.size() && p[k + 1] == 5) {
          into = {p[k + 2], -2, -2};  // a palette number
          k += 2;
        }
      };
      if (v == 0) {
        pen_fg_ = pen_bg_ = Rgb{};
        pen_other_ = false;
      } else if (v == 38) {
        colour(pen_fg_);
      } else if (v == 48) {
        colour(pen_bg_);
      } else if (v == 39) {
        pen_fg_ = Rgb{};
      } else if (v == 49) {
        pen_bg_ = Rgb{};
      } else if (v >= 30 && v <= 37) {
        pen_fg_ = {v - 30, -3, -3};
      } else if (v >= 90 && v <= 97) {
        pen_fg_ = {v - 90 + 8, -3, -3};
      } else if (v >= 40 && v <= 47) {
        pen_bg_ = {v - 40, -3, -3};
      } else if (v >= 100 && v <= 107) {
        pen_bg_ = {v - 100 + 8, -3, -3};
      } else if (v == 25 || v == 22 || v == 27) {
        // attributes off
      } else {
        pen_other_ = true;  // blink, bold ...: not the default pen
      }
    }
  }

  std::vector<Cell> grid_;
  St st_ = St::ground;
  std::string seq_, utf8_;
  int utf8_need_ = 0;
  int x_ = 0, y_ = 0;
  Rgb pen_fg_, pen_bg_;
  bool pen_other_ = false;
  std::map<int, bool> modes_;
  int frames_ = 0;
};

inline Screen screen_of(const std::string& output) {
  Screen s;
  s.feed(output);
  return s;
}

// Polls until the screen the output draws holds needle.
inline bool wait_for_screen(const PtySession& p, const std::string& needle) {
  return eventually([&] { return screen_of(p.output()).shows(needle); });
}

// Sequences for keys, as xterm sends them.
inline const std::string ESC = "\x1b";
inline const std::string ENTER = "\r";
inline const std::string DOWN = "\x1b[B";

}  // namespace e2e
