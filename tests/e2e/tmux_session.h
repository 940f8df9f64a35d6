// Runs the built program in a real terminal: a detached tmux session on a
// private server, driven with send-keys and read with capture-pane.
//
// The program runs from a small bash wrapper inside the pane that records
// the terminal's modes (stty -g) before and after, the exit status, the pid,
// (with job control on, as in an interactive shell; a stop waits for fg()),
// and the first byte the shell could still read afterwards (a key the
// program left waiting). Waits poll for what a person would see, with a
// generous limit; nothing here asserts on time.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Long enough for a loaded CI machine; a pass never waits for it.
constexpr auto PATIENCE = 30s;

inline std::string shell_quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

// Runs a command; its standard output, and its exit status in *status.
inline std::string run(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int st = pclose(p);
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

inline std::optional<std::string> read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  if (!f) return std::nullopt;
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

inline std::string trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

// Polls until done() holds or PATIENCE runs out; whether it held.
inline bool eventually(const std::function<bool()>& done) {
  auto give_up = std::chrono::steady_clock::now() + PATIENCE;
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// The foreground colour of one cell in `capture-pane -p -e` output, as the
// SGR parameters that set it ("85;255;85" for 38;2;85;255;85, "5;83" for
// 38;5;83), or "default". Every glyph is taken as one cell wide.
inline std::string foreground_at(const std::string& screen, int row, int col) {
  std::istringstream lines(screen);
  std::string line;
  for (int r = 0; r <= row; ++r)
    if (!std::getline(lines, line)) return "";
  std::string fg = "default";
  int c = 0;
  for (size_t i = 0; i < line.size();) {
    if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
      size_t end = line.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", i + 2);
      if (end == std::string::npos) break;
      if (line[end] == 'm') {
        std::vector<std::string> ps;
        std::stringstream params(line.substr(i + 2, end - i - 2));
        for (std::string p; std::getline(params, p, ';');) ps.push_back(p);
        for (size_t k = 0; k < ps.size(); ++k) {
          if (ps[k] == "38" && k + 4 < ps.size() && ps[k + 1] == "2") {
            fg = ps[k + 2] + ";" + ps[k + 3] + ";" + ps[k + 4];
            k += 4;
          } else if (ps[k] == "38" && k + 2 < ps.size() && ps[k + 1] == "5") {
            fg = "5;" + ps[k + 2];
            k += 2;
          } else if (ps[k] == "48" && k + 1 < ps.size()) {
            k += ps[k + 1] == "2" ? 4 : 2;  // a background: skipped whole
          } else if (ps[k] == "39" || ps[k] == "0" || ps[k].empty()) {
            fg = "default";
          } else if (ps[k].size() == 2 && (ps[k][0] == '3' || ps[k][0] == '9')) {
            fg = ps[k];
          }
        }
      }
      i = end + 1;
      continue;
    }
    if (c == col) return fg;
    size_t len = 1;
    auto b = static_cast<unsigned char>(line[i]);
    if (b >= 0xF0) {
      len = 4;
    } else if (b >= 0xE0) {
      len = 3;
    } else if (b >= 0xC0) {
      len = 2;
    }
    i += len;
    ++c;
  }
  return c == col ? fg : "";
}

class TmuxSession {
 public:
  // Starts the program (args appended, already quoted) in an 80 x 25 pane,
  // with extra environment assignments such as "COLORTERM=truecolor".
  explicit TmuxSession(const std::string& args = "", const std::vector<std::string>& env = {},
                       int cols = 80, int rows = 25) {
    char tmpl[] = "/tmp/velkapp-e2e-XXXXXX";
    dir_ = mkdtemp(tmpl);
    socket_ = "velkapp-e2e-" + std::to_string(getpid()) + "-" + std::to_string(counter()++);
    std::string env_line;
    for (const std::string& e : env) env_line += "export " + e + "; ";
    std::ofstream(dir_ / "run.sh") << "cd " << shell_quote(dir_.string()) << "\n"
                                   << env_line << "\n"
                                   << "set -m\n"  // job control, as in an interactive shell
                                   // An interactive shell outlives a job killed by SIGINT; a trap
                                   // (not an ignore, which the program would inherit) does that here.
                                   << "trap : INT\n"
                                   << "echo 'shell screen before the program'\n"
                                   << "stty -g > stty.before\n"
                                   << "bash -c 'echo $$ > pid; exec \"$0\" \"$@\"' "
                                   << shell_quote(VELKAPP_BINARY) << " " << args << " 2> stderr\n"
                                   << "st=$?\n"
                                   // Stopped by SIGTSTP: wait for the test to say fg, as a person would.
                                   << "while [ $st -eq 148 ]; do\n"
                                   << "  stty -g > stty.stopped; touch stopped\n"
                                   << "  while [ ! -e fg ]; do sleep 0.02; done\n"
                                   << "  rm -f fg stopped; fg; st=$?\n"
                                   << "done\n"
                                   << "echo $st > status\n"
                                   << "stty -g > stty.after\n"
                                   << "IFS= read -r -s -t 0.5 -n 1 left && printf '%s' \"$left\" > left\n"
                                   << "touch finished\n"
                                   << "exec sleep 600\n";
    tmux("-f /dev/null new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) +
         " " + shell_quote("bash --norc --noprofile " + shell_quote((dir_ / "run.sh").string())));
    // Keep the pane's size fixed whatever clients attach (none do).
    tmux("set-option -g window-size manual");
  }

  ~TmuxSession() {
    tmux("kill-server");
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  std::string tmux(const std::string& args, int* status = nullptr) const {
    return run("tmux -L " + socket_ + " " + args + " 2>/dev/null", status);
  }

  // Key names as tmux knows them: "Up", "Escape", "Enter", "F1", "a".
  void keys(std::initializer_list<std::string> names) const {
    std::string line = "send-keys -t 0";
    for (const std::string& k : names) line += " " + shell_quote(k);
    tmux(line);
  }
  void text(const std::string& s) const { tmux("send-keys -t 0 -l " + shell_quote(s)); }

  // Pastes s as one block, the way a terminal pastes: tmux turns each LF into CR.
  void paste(const std::string& s) const {
    std::ofstream(dir_ / ".paste", std::ios::binary) << s;
    tmux("load-buffer -b velkapp " + shell_quote((dir_ / ".paste").string()));
    tmux("paste-buffer -d -b velkapp -t 0");
  }

  // The cursor as (column, row).
  std::pair<int, int> cursor() const {
    std::istringstream in(tmux("display-message -p -t 0 '#{cursor_x} #{cursor_y}'"));
    int col = -1, row = -1;
    in >> col >> row;
    return {col, row};
  }

  std::string screen() const { return tmux("capture-pane -p -t 0"); }
  // One row of the screen, trailing blanks dropped.
  std::string row(int r) const {
    std::istringstream lines(screen());
    std::string line;
    for (int i = 0; i <= r; ++i)
      if (!std::getline(lines, line)) return "";
    return trim(line);
  }
  std::string screen_with_colours() const { return tmux("capture-pane -p -e -t 0"); }
  bool alternate_screen() const { return trim(tmux("display-message -p -t 0 '#{alternate_on}'")) == "1"; }

  bool wait_for_text(const std::string& needle) const {
    return eventually([&] { return screen().find(needle) != std::string::npos; });
  }
  bool wait_until_finished() const {
    return eventually([&] { return fs::exists(dir_ / "finished"); });
  }
  bool wait_until_stopped() const {
    return eventually([&] { return fs::exists(dir_ / "stopped"); });
  }
  // The shell's fg: continues the stopped program in the foreground.
  void fg() const { std::ofstream(dir_ / "fg") << ""; }
  bool wait_for_pid() const {
    return eventually([&] { return pid() > 0; });
  }

  pid_t pid() const {
    auto s = read_file(dir_ / "pid");
    return s && !trim(*s).empty() ? static_cast<pid_t>(std::stol(*s)) : 0;
  }
  std::string file(const std::string& name) const { return read_file(dir_ / name).value_or(""); }
  int status() const { return std::stoi("0" + trim(file("status"))); }
  const fs::path& dir() const { return dir_; }

  // The terminal's modes before and after the run are the same.
  void expect_terminal_given_back() const {
    EXPECT_FALSE(file("stty.before").empty());
    EXPECT_EQ(file("stty.before"), file("stty.after"));
    EXPECT_FALSE(alternate_screen());
    EXPECT_NE(screen().find("shell screen before the program"), std::string::npos) << screen();
  }

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }
  fs::path dir_;
  std::string socket_;
};

}  // namespace e2e
