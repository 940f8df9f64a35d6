// The terminal going away under a program that ignores SIGHUP (as under
// nohup): reading the terminal fails, and the program ends cleanly instead
// of spinning on it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tmux_session.h"

namespace {

TEST(LiveHost, EndsCleanlyWhenTheTerminalGoesAway) {
  int err_pipe[2];
  ASSERT_EQ(pipe(err_pipe), 0);
  winsize ws{};
  ws.ws_col = 80;
  ws.ws_row = 25;
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGHUP, SIG_IGN);
    dup2(err_pipe[1], STDERR_FILENO);
    close(err_pipe[0]);
    execl(VELKAPP_BINARY, VELKAPP_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(err_pipe[1]);

  // Read what the program draws until the menu is there.
  std::string shown;
  bool menu = e2e::eventually([&] {
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
      char buf[4096];
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      shown.append(buf, static_cast<size_t>(n));
    }
    return shown.find("Join") != std::string::npos;
  });
  close(master);  // the terminal is gone
  int status = 0;
  bool ended = e2e::eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; });
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  ASSERT_TRUE(ended) << "still running after its terminal went away";
  ASSERT_TRUE(menu);
  std::string err;
  char buf[256];
  for (ssize_t n; (n = read(err_pipe[0], buf, sizeof buf)) > 0;) err.append(buf, static_cast<size_t>(n));
  close(err_pipe[0]);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(err, "velkapp: the terminal has gone away\n");
}

}  // namespace
