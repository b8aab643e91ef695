// Runs a piece of code as a whole program (start-up, body, termination) in a forked
// child, in a fresh directory, with standard input from bytes and standard output
// captured: what a user of the record layer sees.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "e2e/program_run.h"
#include "recio/program.h"

namespace testing_support {

using e2e::readFile;
using e2e::ScratchDir;
using e2e::writeFile;

struct ProgramRun {
  std::string out;  ///< every byte written to standard output
  std::string err;  ///< every byte written to standard error
  int status = -1;  ///< exit status, or 128 + signal
};

inline std::function<void()>& programBody() {
  static std::function<void()> body;
  return body;
}

/// Runs `body` under recio::runProgram in `dir` with `input` on standard input.
inline ProgramRun runProgramInChild(const std::filesystem::path& dir, const std::string& input,
                                    std::function<void()> body) {
  const auto inPath = dir / ".stdin";
  const auto outPath = dir / ".stdout";
  const auto errPath = dir / ".stderr";
  writeFile(inPath, input);
  const pid_t pid = fork();
  if (pid == 0) {
    programBody() = std::move(body);
    if (chdir(dir.c_str()) != 0) _exit(99);
    int in = open(inPath.c_str(), O_RDONLY);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    close(in);
    close(out);
    close(err);
    recio::runProgram([] { programBody()(); });
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ProgramRun run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = readFile(outPath);
  run.err = readFile(errPath);
  std::filesystem::remove(inPath);
  std::filesystem::remove(outPath);
  std::filesystem::remove(errPath);
  return run;
}

}  // namespace testing_support
