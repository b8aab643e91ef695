// The one way the tests start a child process: a piece of the test in a forked child, a
// built program, or a piece of code run as a whole program under the record layer. Each
// runs in its own directory if given, with standard input from bytes, and gives back what
// it wrote, what it returned and how it ended.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "recio/program.h"
#include "support/files.h"

namespace support {

struct RunResult {
  std::string out;     ///< every byte written to standard output, when captured
  std::string err;     ///< every byte written to standard error, when captured
  std::string report;  ///< what a test's body returned, passed back through a pipe
  int status = -1;     ///< exit status, or 128 + the signal that ended the child
  int signal = 0;      ///< the signal that ended the child, 0 when it exited
};

struct ChildSetup {
  fs::path dir;                      ///< working directory; empty: the test's own
  std::optional<std::string> input;  ///< standard input bytes; none: the test's own
  bool captureOutput = false;        ///< standard output and error into out and err
  /// Captured through pipes rather than files, which a file-size limit would cut.
  bool outputThroughPipes = false;
};

namespace detail {

/// Reads every open descriptor of `fds` to its end, whichever the child fills first.
inline void drain(std::vector<std::pair<int, std::string*>> fds) {
  while (!fds.empty()) {
    std::vector<pollfd> watched;
    for (const auto& [fd, text] : fds) watched.push_back({fd, POLLIN, 0});
    if (poll(watched.data(), watched.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (std::size_t i = watched.size(); i-- > 0;) {
      if (watched[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(watched[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        fds[i].second->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(watched[i].fd);
        fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
}

inline void writeAll(int fd, const std::string& text) {
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t count = write(fd, data, left);
    if (count <= 0 && errno != EINTR) return;
    if (count > 0) {
      data += count;
      left -= static_cast<std::size_t>(count);
    }
  }
}

}  // namespace detail

/// Runs `body` in a forked child set up as `setup` says. What the body returns comes back
/// as the report and the child ends with status 0; a body that ends the process itself
/// (or starts a program) leaves the report empty.
inline RunResult runChild(const ChildSetup& setup, const std::function<std::string()>& body) {
  RunResult result;
  ScratchDir io;  // outside the child's directory: never among the files it leaves
  const fs::path inPath = io.path() / "stdin";
  const fs::path outPath = io.path() / "stdout";
  const fs::path errPath = io.path() / "stderr";
  if (setup.input) writeFile(inPath, *setup.input);
  const bool pipes = setup.captureOutput && setup.outputThroughPipes;
  int report[2];
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  // Close-on-exec: a program started by the body never sees the report's pipe.
  if (pipe2(report, O_CLOEXEC) != 0) return result;
  if (pipes && (pipe(out) != 0 || pipe(err) != 0)) return result;
  const pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    if (setup.input) {
      const int in = open(inPath.c_str(), O_RDONLY);
      if (in < 0 || dup2(in, 0) < 0) _exit(120);
      close(in);
    }
    if (pipes) {
      close(out[0]);
      close(err[0]);
      if (dup2(out[1], 1) < 0 || dup2(err[1], 2) < 0) _exit(120);
      close(out[1]);
      close(err[1]);
    } else if (setup.captureOutput) {
      const int o = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(120);
      close(o);
      close(e);
    }
    if (!setup.dir.empty() && chdir(setup.dir.c_str()) != 0) _exit(121);
    detail::writeAll(report[1], body());
    _exit(0);
  }
  close(report[1]);
  std::vector<std::pair<int, std::string*>> fds{{report[0], &result.report}};
  if (pipes) {
    close(out[1]);
    close(err[1]);
    fds.push_back({out[0], &result.out});
    fds.push_back({err[0], &result.err});
  }
  detail::drain(std::move(fds));
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  if (setup.captureOutput && !pipes) {
    result.out = readFile(outPath);
    result.err = readFile(errPath);
  }
  return result;
}

/// A piece of a test in a forked child, for checks that change process-wide state (user id,
/// descriptor limits, closed standard handles) or that could kill. Nothing is redirected.
inline RunResult runInChild(const std::function<std::string()>& body) { return runChild({}, body); }

inline std::string programPath(const std::string& name) {
  return std::string(MORVA_BINARY_DIR) + "/" + name;
}

struct RunOptions {
  std::string program;                   ///< "morvas", "morva" or "morva-view"
  std::string input;                     ///< standard input bytes
  std::vector<std::string> environment;  ///< NAME=VALUE entries besides PATH
  bool unprivileged = false;             ///< drop root rights before starting the program
  /// Runs in the child just before the program starts, after the standard handles are
  /// set up: to close or replace one of them, or to set a limit.
  std::function<void()> beforeStart{};
  std::vector<std::string> arguments{};  ///< command-line arguments after the program name
  bool outputThroughPipes = false;       ///< see ChildSetup
};

constexpr uid_t kNobody = 65534;

/// Runs a built program in `dir` with a clean environment and its output captured.
inline RunResult runProgram(const fs::path& dir, const RunOptions& options) {
  const std::string binary = programPath(options.program);
  std::vector<std::string> env = {"PATH=/usr/bin:/bin"};
  env.insert(env.end(), options.environment.begin(), options.environment.end());
  return runChild({dir, options.input, true, options.outputThroughPipes}, [&]() -> std::string {
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (options.unprivileged && geteuid() == 0) {
      if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(122);
    }
    signal(SIGINT, SIG_DFL);
    if (options.beforeStart) options.beforeStart();
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const std::string& argument : options.arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execve(binary.c_str(), argv.data(), envp.data());
    _exit(123);
  });
}

namespace detail {
inline std::function<void()>& programBody() {
  static std::function<void()> body;
  return body;
}
}  // namespace detail

/// Runs `body` as a whole program under the record layer (start-up, body, termination) in
/// `dir`, with `input` on standard input and its output captured: what a user sees.
inline RunResult runProgramInChild(const fs::path& dir, const std::string& input,
                                   std::function<void()> body) {
  return runChild({dir, input, true}, [&]() -> std::string {
    detail::programBody() = std::move(body);
    recio::runProgram([] { detail::programBody()(); });
  });
}

}  // namespace support
