// A pseudo-terminal standing in for the user's console, with a program running on it.
#pragma once

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <gtest/gtest.h>

#include "support/child_process.h"

namespace e2e {

enum class LineEditing {
  kCanonical,  ///< an ordinary login terminal: the terminal hands over one line per read
  kRaw,        ///< non-canonical, as while text is pasted into an editor-like program:
               ///< a read gets whatever bytes have arrived, several lines at once
};

// The program's side of the terminal is set up like an ordinary login terminal: canonical
// input with echo, CR typed as Enter turned into LF, LF shown as CR LF. In raw mode the
// typed bytes reach the program unchanged.
class Terminal {
 public:
  /// `beforeStart` runs in the child just before the program starts (to block a signal, say);
  /// `environment` holds NAME=VALUE entries besides PATH.
  Terminal(const std::filesystem::path& dir, const std::string& program,
           LineEditing editing = LineEditing::kCanonical,
           const std::function<void()>& beforeStart = {},
           std::vector<std::string> environment = {}) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
      throw std::runtime_error("no pseudo-terminal");
    const std::string slave = ptsname(master_);
    const std::string binary = support::programPath(program);
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      const int fd = open(slave.c_str(), O_RDWR);
      if (fd < 0) _exit(120);
      ioctl(fd, TIOCSCTTY, 0);
      if (editing == LineEditing::kRaw) {
        termios mode{};
        if (tcgetattr(fd, &mode) != 0) _exit(124);
        mode.c_lflag &= ~static_cast<tcflag_t>(ICANON);
        mode.c_lflag |= ECHO | ECHOCTL;  // what typeRead looks for
        mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
        mode.c_cc[VMIN] = 1;
        mode.c_cc[VTIME] = 0;
        if (tcsetattr(fd, TCSANOW, &mode) != 0) _exit(124);
      }
      dup2(fd, 0);
      dup2(fd, 1);
      dup2(fd, 2);
      close(master_);
      if (chdir(dir.c_str()) != 0) _exit(121);
      signal(SIGINT, SIG_DFL);
      if (beforeStart) beforeStart();
      environment.insert(environment.begin(), "PATH=/usr/bin:/bin");
      std::vector<char*> envp;
      for (std::string& entry : environment) envp.push_back(entry.data());
      envp.push_back(nullptr);
      char* argv[] = {const_cast<char*>(binary.c_str()), nullptr};
      execve(binary.c_str(), argv, envp.data());
      _exit(123);
    }
    slaveName_ = slave;
  }
  ~Terminal() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  /// Reads the screen until `text` has appeared after everything read before; false when
  /// the program ends (or stalls for a long while, to keep a broken build from hanging).
  bool waitFor(const std::string& text) {
    for (;;) {
      const auto found = screen_.find(text, seen_);
      if (found != std::string::npos) {
        seen_ = found + text.size();
        return true;
      }
      if (!readSome()) return false;
    }
  }

  void type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  /// Raw mode: types `keys` and waits until the program has read them, so that what is
  /// typed next arrives in a read request of its own; false if it never does.
  bool typeRead(const std::string& keys) {
    type(keys);
    // The terminal echoes the keys once it holds them for the program, control characters
    // as ^ and a letter.
    std::string echo;
    for (const char c : keys) {
      // Compared as unsigned: char has no sign on AArch64.
      if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
        echo += {'^', static_cast<char>(c + 64)};
      else
        echo += c;
    }
    return waitFor(echo) && waitUntilRead();
  }

 private:
  bool waitUntilRead() {
    // Opened only for the look: held open, it would keep the end of the program's output
    // from showing.
    const int slave = open(slaveName_.c_str(), O_RDWR | O_NOCTTY);
    if (slave < 0) return false;
    bool read = false;
    for (int waited = 0; waited < 3000 && !read; ++waited) {
      int waiting = 0;
      if (ioctl(slave, FIONREAD, &waiting) != 0) break;
      read = waiting == 0;
      if (!read) usleep(10000);
    }
    close(slave);
    return read;
  }

 public:
  /// Reads to the end of the program's output and returns its exit status.
  int finish() {
    while (readSome()) {
    }
    int status = 0;
    // A program that never ends is a failure to see, not a suite that hangs: it is killed
    // after half a minute and shows as a death by signal.
    for (int waited = 0; waitpid(pid_, &status, WNOHANG) == 0; ++waited) {
      if (waited == 300) kill(pid_, SIGKILL);
      usleep(100000);
    }
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  const std::string& screen() const { return screen_; }
  pid_t pid() const { return pid_; }

 private:
  bool readSome() {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, 30000) <= 0) return false;
    char buffer[512];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;  // EIO once the program has closed the terminal
    screen_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  int master_ = -1;
  std::string slaveName_;  ///< the program's end, to see what it has read
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::string screen_;
  std::size_t seen_ = 0;
};

}  // namespace e2e
