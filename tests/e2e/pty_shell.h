// Test support of the end-to-end runs: the shell on a pseudo-terminal, as
// a person runs it.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "tests/e2e/quovan_run.h"

namespace kst_e2e {

// The shell on a pseudo-terminal of its own, as a person runs it: the
// terminal echoes what is typed (the shell does not), ends lines with CR
// LF (read back without the CR), and Ctrl-D at the start of a line is the
// end of the input. The test keeps the terminal's own end open, to read
// its modes after the shell has gone.
class PtyShell {
 public:
  PtyShell(const fs::path& machine, const std::vector<std::string>& args) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master_, 0);
    EXPECT_EQ(::grantpt(master_), 0);
    EXPECT_EQ(::unlockpt(master_), 0);
    const std::string name = ::ptsname(master_);
    terminal_ = ::open(name.c_str(), O_RDWR | O_NOCTTY);
    EXPECT_GE(terminal_, 0) << name;
    std::vector<std::string> argv = {QUOVAN_PATH, "--machine", machine.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    child_ = ::fork();
    if (child_ == 0) {
      ::setsid();
      // The first terminal opened after setsid becomes the controlling
      // one, as a login's does.
      const int tty = ::open(name.c_str(), O_RDWR);
      ::dup2(tty, 0);
      ::dup2(tty, 1);
      ::dup2(tty, 2);
      std::vector<char*> raw;
      for (std::string& arg : argv) raw.push_back(arg.data());
      raw.push_back(nullptr);
      if (::chdir("/") == 0) ::execv(raw[0], raw.data());
      ::_exit(127);
    }
  }
  PtyShell(const PtyShell&) = delete;
  PtyShell& operator=(const PtyShell&) = delete;
  ~PtyShell() {
    if (child_ > 0 && !ended_) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
    if (terminal_ >= 0) ::close(terminal_);
    if (master_ >= 0) ::close(master_);
  }

  // Types on the terminal ("\x04": Ctrl-D, "\x03": Ctrl-C).
  void Type(const std::string& keys) {
    for (size_t sent = 0; sent < keys.size();) {
      const ssize_t n = ::write(master_, keys.data() + sent, keys.size() - sent);
      if (n <= 0) {
        ADD_FAILURE() << "the terminal took no more keys";
        return;
      }
      sent += static_cast<size_t>(n);
    }
  }
  // Waits until the screen holds `text` `count` times; only a shell that
  // has hung past ten minutes, however busy the machine, fails it.
  bool WaitFor(const std::string& text, size_t count = 1) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (Count(screen_, text) < count) {
      if (std::chrono::steady_clock::now() > until) {
        ADD_FAILURE() << "\"" << text << "\" not shown " << count << " times:\n" << screen_;
        return false;
      }
      Pump(100);
    }
    return true;
  }
  // The shell's end: its exit status, or -signal when a signal ended it.
  int Wait() {
    int raw = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (::waitpid(child_, &raw, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > until) {
        ADD_FAILURE() << "the shell did not end:\n" << screen_;
        return -1000;
      }
      Pump(100);
    }
    ended_ = true;
    while (Pump(0)) {
    }
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? -WTERMSIG(raw) : -1000;
  }
  const std::string& Screen() const { return screen_; }
  // As the login shell's fg does after a stop: waits for the stop first
  // (a SIGCONT sent before it would be lost, and the shell stay stopped);
  // a shell the kernel does not stop (its process group orphaned) goes on
  // by itself and asks `text` the `count`th time.
  bool ContinueOnceStopped(const std::string& text, size_t count) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (Count(screen_, text) < count) {
      int raw = 0;
      if (::waitpid(child_, &raw, WNOHANG | WUNTRACED) == child_ && WIFSTOPPED(raw)) {
        ::kill(child_, SIGCONT);
        return true;
      }
      if (std::chrono::steady_clock::now() > until) {
        ADD_FAILURE() << "neither stopped nor \"" << text << "\" shown " << count << " times:\n" << screen_;
        return false;
      }
      Pump(100);
    }
    return true;
  }
  // As `stty -icanon` leaves it: keys reach the shell as they are typed,
  // not a line at a time.
  void NonCanonical() {
    termios modes{};
    ASSERT_EQ(::tcgetattr(terminal_, &modes), 0);
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    ASSERT_EQ(::tcsetattr(terminal_, TCSANOW, &modes), 0);
  }
  bool Canonical() const {
    termios modes{};
    EXPECT_EQ(::tcgetattr(terminal_, &modes), 0);
    return (modes.c_lflag & ICANON) != 0;
  }
  bool Echoes() const {
    termios modes{};
    EXPECT_EQ(::tcgetattr(terminal_, &modes), 0);
    return (modes.c_lflag & ECHO) != 0;
  }

 private:
  // Reads what the shell wrote; false when nothing came within `ms`.
  bool Pump(int ms) {
    pollfd ready{master_, POLLIN, 0};
    if (::poll(&ready, 1, ms) <= 0 || !(ready.revents & POLLIN)) return false;
    char buffer[4096];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    for (ssize_t i = 0; i < n; ++i)
      if (buffer[i] != '\r') screen_ += buffer[i];
    return true;
  }

  int master_ = -1, terminal_ = -1;
  pid_t child_ = -1;
  bool ended_ = false;
  std::string screen_;
};

}  // namespace kst_e2e
