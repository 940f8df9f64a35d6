// Timing and memory probe for the built program: runs it in a pseudo-terminal
// of 80 x 25 with COLORTERM=truecolor, drives it through the menu, a form,
// the comments and the end screen, and prints per run and over all runs:
//
//   peak resident set   VmHWM from /proc/<pid>/status, sampled to the end
//   fade-out            the menu's fade after Enter: 63 steps of delay(9)
//   marquee CPU         user + system time over 5 s of the end screen
//   key to echo         a letter written to the master until its frame arrives
//
// Beside the echo: the same timing of a bare echo (read a byte, write it
// back as a frame) on the same kind of terminal, the floor any program sits
// on; and the time the program and the probe waited on a run queue
// (/proc/<pid>/schedstat), which is the busy machine's, not the program's.
//
// Frames are what the renderer wraps in CSI ? 2026 h ... l; each is stamped
// when it is read from the master. Usage:
//   binary_probe [path to velkapp] [runs]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#ifndef VELKAPP_BINARY
#define VELKAPP_BINARY "velkapp"
#endif

namespace {

namespace fs = std::filesystem;

constexpr std::string_view SYNC_BEGIN = "\x1b[?2026h";
constexpr std::string_view SYNC_END = "\x1b[?2026l";
constexpr std::string_view CURSOR_SHOWN = "\x1b[?25h";

// The goals.
constexpr double PEAK_RSS_MIB = 8;
constexpr double FADE_NOMINAL_MS = 63 * 9;
constexpr double FADE_TOLERANCE = 0.02;
constexpr double MARQUEE_CPU_PERCENT = 3;
constexpr double ECHO_MS = 1;

constexpr int FADE_STEPS = 63;
constexpr int LETTERS = 300;  // echo samples a run
constexpr int MARQUEE_SECONDS = 5;
// The art form's answers after the file name: seven common, six its own.
constexpr int ART_ANSWERS = 13;
constexpr int COMMENT_BYTES = 1920;
// What the run leaves in the application file: the thirteen fields, empty,
// at their widths, then the comment.
constexpr uintmax_t APPLICATION_BYTES = 16 + 16 + 5 * 77 + 42 + 58 + 28 + 67 + 71 + 74 + COMMENT_BYTES;

double now_ms() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

struct Frame {
  double t;  // ms, when it was read
  std::string bytes;
};

// The program on a pseudo-terminal, and everything it has drawn.
class Session {
 public:
  // An empty binary runs the reference instead: the least a program can
  // do to echo a key (read it, write it back as a frame).
  Session(const std::string& binary, const fs::path& dir) {
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      setenv("TERM", "xterm-256color", 1);
      setenv("COLORTERM", "truecolor", 1);
      if (binary.empty()) bare_echo();
      execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }

  ~Session() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void send(std::string_view s) {
    while (!s.empty()) {
      ssize_t n = write(master_, s.data(), s.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN) {
          pollfd p{master_, POLLOUT, 0};
          poll(&p, 1, 100);
          continue;
        }
        throw std::runtime_error(std::string("write to the terminal: ") + std::strerror(errno));
      }
      s.remove_prefix(static_cast<size_t>(n));
    }
  }

  // Reads what arrives within timeout_ms. False once the program has closed
  // its side of the terminal. Memory is sampled after the reading, so that
  // it never delays a frame's time stamp.
  bool pump(int timeout_ms) {
    if (!open_) return false;
    bool still_open = read_some(timeout_ms);
    sample_memory();
    return still_open;
  }

  // Pumps until nothing has arrived for quiet_ms.
  void wait_quiet(double quiet_ms, double limit_ms = 30000) {
    double give_up = now_ms() + limit_ms;
    while (now_ms() - last_byte_ < quiet_ms) {
      if (now_ms() > give_up) throw std::runtime_error("the program never went quiet");
      if (!pump(5)) throw std::runtime_error("the program ended early");
    }
  }

  void pump_for(double ms) {
    double end = now_ms() + ms;
    while (now_ms() < end)
      if (!pump(std::max(1, static_cast<int>(end - now_ms())))) throw std::runtime_error("the program ended early");
  }

  // Pumps until frame number n has arrived.
  const Frame& wait_frame(size_t n, double limit_ms = 5000) {
    double give_up = now_ms() + limit_ms;
    while (frames_.size() <= n) {
      if (now_ms() > give_up) throw std::runtime_error("no frame came");
      if (!pump(50)) throw std::runtime_error("the program ended early");
    }
    return frames_[n];
  }

  // Pumps until the program closes the terminal, then reaps it.
  int finish(double limit_ms = 10000) {
    fast_samples_ = true;
    double give_up = now_ms() + limit_ms;
    while (pump(1))
      if (now_ms() > give_up) throw std::runtime_error("the program did not end");
    int status = 0;
    rusage ru{};
    wait4(pid_, &status, 0, &ru);
    reaped_ = true;
    maxrss_kib_ = ru.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // User + system time and time on the CPU so far, in ms.
  struct Cpu {
    double ticks_ms, sched_ms;
  };
  Cpu cpu() const {
    Cpu c{0, -1};
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The fields after the command name, which is in parentheses: state is
    // field 3, utime 14, stime 15.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
      if (i == 14) utime = std::stod(field);
      if (i == 15) stime = std::stod(field);
    }
    c.ticks_ms = (utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    std::ifstream sched("/proc/" + std::to_string(pid_) + "/schedstat");
    double ns;
    if (sched >> ns) c.sched_ms = ns / 1e6;
    return c;
  }

  size_t frames() const { return frames_.size(); }
  pid_t pid() const { return pid_; }
  const Frame& frame(size_t i) const { return frames_[i]; }
  long hwm_kib() const { return hwm_kib_; }
  long maxrss_kib() const { return maxrss_kib_; }

 private:
  bool read_some(int timeout_ms) {
    pollfd p{master_, POLLIN, 0};
    int r = poll(&p, 1, timeout_ms);
    if (r < 0 && errno != EINTR) throw std::runtime_error("poll");
    if (r <= 0) return true;
    double t = now_ms();
    char buf[65536];
    for (;;) {
      ssize_t n = read(master_, buf, sizeof buf);
      if (n > 0) {
        last_byte_ = t;
        parse(std::string_view(buf, static_cast<size_t>(n)), t);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return true;
      open_ = false;  // EIO: no slave left
      return false;
    }
  }

  [[noreturn]] static void bare_echo() {
    termios t{};
    tcgetattr(STDIN_FILENO, &t);
    cfmakeraw(&t);
    tcsetattr(STDIN_FILENO, TCSANOW, &t);
    char b;
    while (read(STDIN_FILENO, &b, 1) == 1) {
      char frame[] = "\x1b[?2026hx\x1b[?2026l";
      frame[SYNC_BEGIN.size()] = b;
      if (write(STDOUT_FILENO, frame, sizeof frame - 1) < 0) break;
    }
    _exit(0);
  }

  void parse(std::string_view data, double t) {
    held_.append(data);
    for (;;) {
      size_t b = held_.find(SYNC_BEGIN);
      if (b == std::string::npos) {
        // Bytes outside frames (a cursor move alone); keep a possible partial mark.
        if (held_.size() > SYNC_BEGIN.size()) held_.erase(0, held_.size() - SYNC_BEGIN.size());
        return;
      }
      size_t e = held_.find(SYNC_END, b + SYNC_BEGIN.size());
      if (e == std::string::npos) {
        held_.erase(0, b);
        return;
      }
      frames_.push_back({t, held_.substr(b + SYNC_BEGIN.size(), e - b - SYNC_BEGIN.size())});
      held_.erase(0, e + SYNC_END.size());
    }
  }

  // VmHWM only grows; the last reading before the program's memory is gone
  // is its peak. Sampled sparingly while timing, every pump at the end.
  void sample_memory() {
    double t = now_ms();
    if (!fast_samples_ && t - last_sample_ < 20) return;
    last_sample_ = t;
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("VmHWM:", 0) == 0) hwm_kib_ = std::max(hwm_kib_, std::stol(line.substr(6)));
  }

  int master_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false, open_ = true, fast_samples_ = false;
  std::string held_;
  std::vector<Frame> frames_;
  double last_byte_ = now_ms(), last_sample_ = 0;
  long hwm_kib_ = 0, maxrss_kib_ = 0;
};

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size())));
  return v[std::clamp<size_t>(i, 1, v.size()) - 1];
}

struct Run {
  double peak_mib = 0, maxrss_mib = 0;
  int fade_frames = 0;
  double fade_steps_ms = 0;  // mean frame interval, first to last, times 63
  double fade_key_ms = 0;    // Enter written until the next screen's first frame
  double fade_queued_ms = 0, fade_probe_queued_ms = 0;  // meanwhile waiting for a CPU
  double cpu_percent = 0, cpu_sched_percent = -1;
  size_t marquee_frames = 0;
  double echo_median = 0, echo_p99 = 0, echo_max = 0;
  // Each sample less the time the program and the probe spent waiting for a
  // CPU meanwhile (schedstat).
  double echo_own_p99 = 0;
  double cpu_per_key_ms = 0;  // the program's time on a CPU for each key and its echo
  double bare_median = 0, bare_p99 = 0;  // the reference: a bare echo on the same terminal
  double rub_median = 0;  // the Backspace after each letter
  int status = -1;
  uintmax_t file_bytes = 0;
};

// Time on a CPU and time spent waiting on a run queue (ms), from a
// schedstat file.
struct Sched {
  double on_cpu = 0, waiting = 0;
};
Sched sched(const std::string& schedstat) {
  std::ifstream f(schedstat);
  Sched s;
  f >> s.on_cpu >> s.waiting;
  s.on_cpu /= 1e6;
  s.waiting /= 1e6;
  return s;
}
double run_delay_ms(const std::string& schedstat) { return sched(schedstat).waiting; }

struct Echo {
  double ms;       // key written until its frame arrived
  double queued;   // of which the program and the probe waited for a CPU
};

// Writes key and times the next frame, which must hold `shows`.
Echo echo_time(Session& s, std::string_view key, std::string_view shows) {
  const std::string program = "/proc/" + std::to_string(s.pid()) + "/schedstat";
  double q0 = run_delay_ms(program) + run_delay_ms("/proc/thread-self/schedstat");
  size_t n = s.frames();
  double t0 = now_ms();
  s.send(key);
  const Frame& f = s.wait_frame(n);
  double ms = f.t - t0;
  if (f.bytes.find(shows) == std::string::npos) throw std::runtime_error("the echo is not the key's");
  double q1 = run_delay_ms(program) + run_delay_ms("/proc/thread-self/schedstat");
  return {ms, q1 - q0};
}

struct Typed {
  std::vector<double> letters, own, rubs;
};

// LETTERS letters, each followed by Backspace (or, for the bare echo, the
// letter again), 2 ms apart.
Typed type_letters(Session& s, bool rub) {
  Typed t;
  for (int k = 0; k < LETTERS; ++k) {
    std::string letter(1, static_cast<char>('a' + k % 26));
    Echo e = echo_time(s, letter, letter);
    t.letters.push_back(e.ms);
    t.own.push_back(std::max(0.0, e.ms - e.queued));
    s.pump_for(2);
    t.rubs.push_back((rub ? echo_time(s, "\x7f", " ") : echo_time(s, letter, letter)).ms);
    s.pump_for(2);
  }
  return t;
}

// The program's working directory, gone with the run however it ends.
struct TempDir {
  fs::path path;
  TempDir() {
    char templ[] = "/tmp/binary_probe.XXXXXX";
    if (!mkdtemp(templ)) throw std::runtime_error("mkdtemp");
    path = templ;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

Run run_once(const std::string& binary) {
  TempDir temp;
  const fs::path& dir = temp.path;
  Run r;
  {
    Session s(binary, dir);
    // The start's fade-out is of a blank screen and sends nothing after the
    // first frame: the menu is up once its fade-in has come and gone.
    s.wait_frame(1);
    s.wait_quiet(300);

    // Enter: the menu fades out (its first step changes nothing and sends
    // nothing), then the form's first screen shows the cursor.
    const std::string program = "/proc/" + std::to_string(s.pid()) + "/schedstat";
    const std::string probe = "/proc/thread-self/schedstat";
    double q0 = run_delay_ms(program), p0 = run_delay_ms(probe);
    size_t first = s.frames();
    double t_key = now_ms();
    s.send("\r");
    size_t i = first;
    while (s.wait_frame(i).bytes.find(CURSOR_SHOWN) == std::string::npos) ++i;
    r.fade_frames = static_cast<int>(i - first);
    if (r.fade_frames >= 2)
      r.fade_steps_ms = (s.frame(i - 1).t - s.frame(first).t) / (r.fade_frames - 1) * FADE_STEPS;
    r.fade_key_ms = s.frame(i).t - t_key;
    r.fade_queued_ms = run_delay_ms(program) - q0;
    r.fade_probe_queued_ms = run_delay_ms(probe) - p0;
    s.wait_quiet(200);

    // The file name field: a letter and its echo, then Backspace, many
    // times, each key on an idle program, as a person types.
    double cpu0 = sched(program).on_cpu;
    Typed t = type_letters(s, true);
    r.cpu_per_key_ms = (sched(program).on_cpu - cpu0) / (2 * LETTERS);
    r.echo_median = percentile(t.letters, 0.5);
    r.echo_p99 = percentile(t.letters, 0.99);
    r.echo_max = percentile(t.letters, 1.0);
    r.echo_own_p99 = percentile(t.own, 0.99);
    r.rub_median = percentile(t.rubs, 0.5);

    // The rest of the form: empty answers, a full comment, back to the menu.
    s.send("probe.app\r");
    s.wait_quiet(200);
    s.send(std::string(ART_ANSWERS, '\r'));
    s.wait_quiet(300);
    std::string comment;
    for (int k = 0; k < COMMENT_BYTES; ++k) comment += static_cast<char>('a' + k % 26);
    s.send(comment);
    s.wait_quiet(200);
    s.send("\x1b");
    s.wait_quiet(400);

    // Esc: the end screen; once its fade-in is over, the marquee alone.
    s.send("\x1b");
    s.pump_for(1500);
    size_t f0 = s.frames();
    Session::Cpu c0 = s.cpu();
    double t0 = now_ms();
    s.pump_for(MARQUEE_SECONDS * 1000.0);
    Session::Cpu c1 = s.cpu();
    double wall = now_ms() - t0;
    r.marquee_frames = s.frames() - f0;
    r.cpu_percent = (c1.ticks_ms - c0.ticks_ms) / wall * 100;
    if (c0.sched_ms >= 0) r.cpu_sched_percent = (c1.sched_ms - c0.sched_ms) / wall * 100;

    s.send("x");  // left for the shell
    r.status = s.finish();
    r.peak_mib = static_cast<double>(s.hwm_kib()) / 1024;
    r.maxrss_mib = static_cast<double>(s.maxrss_kib()) / 1024;
  }
  {
    Session bare("", dir);
    bare.pump_for(100);
    Typed t = type_letters(bare, false);
    r.bare_median = percentile(t.letters, 0.5);
    r.bare_p99 = percentile(t.letters, 0.99);
  }
  std::error_code ec;
  r.file_bytes = fs::file_size(dir / "probe.app", ec);
  if (r.status != 0 || r.file_bytes != APPLICATION_BYTES)
    throw std::runtime_error("the run did not go as planned: exit " + std::to_string(r.status) + ", " +
                             std::to_string(r.file_bytes) + " bytes in the application file");
  return r;
}

struct Figure {
  const char* name;
  const char* goal;
  bool (*met)(double);
  double Run::*field;
  const char* unit;
};

bool fade_ok(double ms) { return std::fabs(ms - FADE_NOMINAL_MS) <= FADE_NOMINAL_MS * FADE_TOLERANCE; }

const Figure FIGURES[] = {
    // name                                   goal             met                                               field              unit
    {"peak resident set (VmHWM)",             "< 8 MiB",       [](double v) { return v < PEAK_RSS_MIB; },        &Run::peak_mib,      "MiB"},
    {"fade-out, 63 steps (frame intervals)",  "567 ms +- 2 %", fade_ok,                                          &Run::fade_steps_ms, "ms"},
    {"fade-out, Enter to next screen",        "567 ms +- 2 %", fade_ok,                                          &Run::fade_key_ms,   "ms"},
    {"marquee CPU, user+sys",                 "< 3 % of one core", [](double v) { return v < MARQUEE_CPU_PERCENT; }, &Run::cpu_percent, "%"},
    {"key to echo, median",                   "< 1 ms",        [](double v) { return v < ECHO_MS; },             &Run::echo_median,   "ms"},
    {"key to echo, 99th percentile",          "< 1 ms",        [](double v) { return v < ECHO_MS; },             &Run::echo_p99,      "ms"},
    {"  the program's CPU time per key",      "< 1 ms",        [](double v) { return v < ECHO_MS; },             &Run::cpu_per_key_ms, "ms"},
    {"  a bare echo, median",                 "reference",     nullptr,                                          &Run::bare_median,   "ms"},
    {"  a bare echo, 99th percentile",        "reference",     nullptr,                                          &Run::bare_p99,      "ms"},
};

}  // namespace

int main(int argc, char** argv) {
  // Absolute: the program runs in a directory of its own.
  std::string binary = fs::absolute(argc > 1 && *argv[1] ? argv[1] : VELKAPP_BINARY);
  int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  if (access(binary.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "binary_probe: cannot run %s\n", binary.c_str());
    return 1;
  }
  std::printf("%s, %d runs at 80 x 25, COLORTERM=truecolor\n", binary.c_str(), runs);
  std::vector<Run> all;
  for (int k = 0; k < runs; ++k) {
    Run r;
    try {
      r = run_once(binary);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "binary_probe: run %d: %s\n", k + 1, e.what());
      return 1;
    }
    std::printf(
        "run %d: VmHWM %.2f MiB (wait4 ru_maxrss %.2f) | fade-out %d frames: %.1f ms by intervals, "
        "%.1f ms Enter to next screen, run-queue waits %.1f ms program %.1f ms probe | marquee %.2f %% (schedstat %.2f %%, %zu frames in %d s) | "
        "echo median %.3f p99 %.3f max %.3f ms, p99 less run-queue waits %.3f, program CPU %.3f ms "
        "a key (Backspace median %.3f; bare echo median %.3f p99 %.3f) | "
        "exit %d, file %ju bytes\n",
        k + 1, r.peak_mib, r.maxrss_mib, r.fade_frames, r.fade_steps_ms, r.fade_key_ms,
        r.fade_queued_ms, r.fade_probe_queued_ms, r.cpu_percent,
        r.cpu_sched_percent, r.marquee_frames, MARQUEE_SECONDS, r.echo_median, r.echo_p99, r.echo_max,
        r.echo_own_p99, r.cpu_per_key_ms, r.rub_median, r.bare_median, r.bare_p99, r.status,
        r.file_bytes);
    std::fflush(stdout);
    all.push_back(r);
  }

  std::printf("\n%-38s %-18s %9s %9s %9s  %s\n", "figure", "goal", "min", "median", "max", "");
  bool every = true;
  for (const Figure& f : FIGURES) {
    std::vector<double> v;
    for (const Run& r : all) v.push_back(r.*f.field);
    double lo = *std::min_element(v.begin(), v.end()), hi = *std::max_element(v.begin(), v.end());
    bool met = !f.met || std::all_of(v.begin(), v.end(), f.met);
    every = every && met;
    std::printf("%-38s %-18s %9.3f %9.3f %9.3f  %s %s\n", f.name, f.goal, lo, percentile(v, 0.5), hi,
                f.unit, !f.met ? "" : met ? "met" : "MISSED");
  }
  return every ? 0 : 2;
}
