// Runs a piece of a test in a forked child, for checks that change process-wide
// state (user id, descriptor limits, closed standard handles) or that could kill.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

namespace testing_support {

struct ChildOutcome {
  std::string report;  ///< what the body returned, passed back through a pipe
  bool exited = false;
  int exitStatus = -1;
  int signal = 0;      ///< the signal that ended the child, 0 when it exited
};

/// The body's string is written to a pipe and the child ends with status 0; a body
/// that ends the process itself leaves the report empty.
inline ChildOutcome runInChild(const std::function<std::string()>& body) {
  ChildOutcome outcome;
  int channel[2];
  if (pipe(channel) != 0) return outcome;
  const pid_t pid = fork();
  if (pid == 0) {
    close(channel[0]);
    const std::string report = body();
    const char* data = report.data();
    std::size_t left = report.size();
    while (left > 0) {
      const ssize_t count = write(channel[1], data, left);
      if (count <= 0) break;
      data += count;
      left -= static_cast<std::size_t>(count);
    }
    _exit(0);
  }
  close(channel[1]);
  char buffer[512];
  for (;;) {
    const ssize_t count = read(channel[0], buffer, sizeof buffer);
    if (count > 0) {
      outcome.report.append(buffer, static_cast<std::size_t>(count));
    } else if (count == 0 || errno != EINTR) {
      break;
    }
  }
  close(channel[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) == -1) {
  }
  outcome.exited = WIFEXITED(status);
  if (outcome.exited) outcome.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  return outcome;
}

}  // namespace testing_support
