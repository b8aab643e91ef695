// The programs with standard handles closed or broken at the start or during the run: each run
// ends in one diagnostic where it can be seen (standard output, else standard error), and no
// byte meant for the console reaches the files.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "run_checks.h"

namespace e2e {
namespace {

using support::readFile;

// Standard output or input that cannot be used. A diagnostic that standard output cannot
// take goes to standard error, so the user still sees it; the run never dies by a signal.
TEST(StandardHandles, UnusableHandleEndsTheRunWithADiagnostic) {
  struct Case {
    const char* name;
    std::function<void()> setUp;
    bool diagnosticOnStdout;
    const char* words;
  };
  const Case cases[] = {
      {"standard output closed", [] { close(1); }, false, "Bad file descriptor"},
      {"standard output a pipe its reader has closed",
       [] {
         int ends[2];
         if (pipe(ends) != 0) _exit(124);
         dup2(ends[1], 1);
         close(ends[0]);
         close(ends[1]);
         signal(SIGPIPE, SIG_DFL);  // as a shell leaves it: the program must not die of it
       },
       false, "Broken pipe"},
      {"standard output the full device",
       [] {
         const int full = open("/dev/full", O_WRONLY);
         if (full < 0 || dup2(full, 1) < 0) _exit(124);
       },
       false, "No space left on device"},
      {"standard input closed", [] { close(0); }, true, "Bad file descriptor"},
      // The read request fails with the system's own reason, not one of the opening's.
      {"standard input a directory",
       [] {
         const int root = open("/", O_RDONLY);
         if (root < 0 || dup2(root, 0) < 0) _exit(124);
       },
       true, "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::ScratchDir dir;
    // A program stuck on a dead handle dies of the alarm instead of hanging the test.
    support::RunOptions options{"morvas", kEthaneAnswers, {}, false, [&c] {
                                  c.setUp();
                                  alarm(60);
                                }};
    const support::RunResult result = support::runProgram(dir.path(), options);
    EXPECT_EQ(result.status, 1);
    if (c.diagnosticOnStdout) {
      EXPECT_EQ(result.err, "");
      expectLastDiagnostic(result.out, "IO-09", c.words);
      // It follows the first prompt on the same line.
      EXPECT_TRUE(result.out.starts_with(readFile(kEthane / "stdout").substr(0, 150) + "*ERR*"))
          << result.out;
    } else {
      expectLastDiagnostic(result.err, "IO-09", c.words);
    }
    // The failure came before any record of a file: both are created and empty.
    const auto files = support::regularFiles(dir.path());
    EXPECT_EQ(files, (std::map<std::string, std::string>{{"f01", ""}, {"morvas.out", ""}}));
  }
}

// Standard descriptors closed at start-up, alone or together, with the files new or reused.
// The files are opened above the standard descriptors, so nothing meant for the console or
// for a diagnostic ever lands in them: a failed run leaves them as they were (new ones
// empty), a run that can finish writes them in full.
TEST(StandardHandles, ClosedDescriptorsNeverReachTheFiles) {
  enum Closed { kIn = 1, kOut = 2, kErr = 4 };
  struct Case {
    const char* name;
    int closed;
    bool fullOutput;  ///< standard output the full device
    std::vector<std::string> environment;
    std::string input;
    int status;
  };
  const std::string oldCoordinates = "old coordinates\r\nsecond line\r\n";
  const std::string oldTable = "old table\r\n";
  const Case cases[] = {
      {"output and error", kOut | kErr, false, {}, kEthaneAnswers, 1},
      {"error, output full", kErr, true, {}, kEthaneAnswers, 1},
      {"all three", kIn | kOut | kErr, false, {}, kEthaneAnswers, 1},
      {"output", kOut, false, {}, kEthaneAnswers, 1},
      {"input", kIn, false, {}, kEthaneAnswers, 1},
      {"error", kErr, false, {}, kEthaneAnswers, 0},
      {"output and error, console output named", kOut | kErr, false, {"-3=console.txt"}, "x\n", 1},
      {"output and error, console output named, good answers",
       kOut | kErr,
       false,
       {"-3=console.txt"},
       kEthaneAnswers,
       0},
      {"all three, console named both ways",
       kIn | kOut | kErr,
       false,
       {"-2=answers.txt", "-3=console.txt"},
       "",
       0},
  };
  for (const Case& c : cases) {
    for (const bool reused : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (reused ? ", files reused" : ", files new"));
      support::ScratchDir dir;
      if (reused) {
        support::writeFile(dir.path() / "morvas.out", oldCoordinates);
        support::writeFile(dir.path() / "f01", oldTable);
      }
      support::writeFile(dir.path() / "answers.txt", kEthaneAnswers);
      support::RunOptions options{"morvas", c.input, c.environment, false, [&c] {
                                    if (c.fullOutput) {
                                      const int full = open("/dev/full", O_WRONLY);
                                      if (full < 0 || dup2(full, 1) < 0) _exit(124);
                                      close(full);
                                    }
                                    if (c.closed & kIn) close(0);
                                    if (c.closed & kOut) close(1);
                                    if (c.closed & kErr) close(2);
                                    alarm(60);
                                  }};
      const support::RunResult result = support::runProgram(dir.path(), options);
      EXPECT_EQ(result.status, c.status);
      if (c.status == 0) {
        expectEthaneFiles(dir.path());
      } else {
        EXPECT_EQ(readFile(dir.path() / "morvas.out"), reused ? oldCoordinates : "");
        EXPECT_EQ(readFile(dir.path() / "f01"), reused ? oldTable : "");
      }
      // What standard output or error took, and the named console file, are all console
      // text: the banner first, and a diagnostic only at the end.
      for (const std::string& console :
           {result.out, result.err, readFile(dir.path() / "console.txt")}) {
        if (console.empty()) continue;
        const auto at = console.find("*ERR*");
        EXPECT_TRUE(at == std::string::npos || console.find('\n', at) == console.size() - 1)
            << console;
      }
      if (!c.environment.empty() && c.status == 0) {
        EXPECT_EQ(readFile(dir.path() / "console.txt"), readFile(kEthane / "stdout"));
      }
    }
  }
}

enum class Handle { File, BrokenPipe, Closed };

// Three failures at close: the console output (sent to a file by "-3"), the coordinate file
// and f01 all lose their directory while the run waits for its first answer. Each line goes
// to standard output, or else once to standard error; with neither usable it has nowhere
// to go, and the run still ends with status 1.
TEST(DiagnosticRouting, EachLineOnceWhereItCanBeSeen) {
  struct Case {
    const char* name;
    Handle output;
    Handle error;
    std::size_t onOutput;
    std::size_t onError;
  };
  const Case cases[] = {
      {"output a file", Handle::File, Handle::File, 3, 0},
      {"output a broken pipe", Handle::BrokenPipe, Handle::File, 0, 3},
      {"output closed", Handle::Closed, Handle::File, 0, 3},
      {"output a broken pipe, error closed", Handle::BrokenPipe, Handle::Closed, 0, 0},
  };
  const std::string line = "*ERR* IO-09 I/O failure: No such file or directory";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::ScratchDir parent;
    support::ScratchDir io;
    const fs::path dir = parent.path() / "work";
    fs::create_directory(dir);
    int answers[2];
    ASSERT_EQ(pipe(answers), 0);
    const std::string binary = support::programPath("morvas");
    const pid_t pid = fork();
    if (pid == 0) {
      auto place = [&](Handle kind, int fd, const char* file) {
        if (kind == Handle::Closed) {
          close(fd);
        } else if (kind == Handle::File) {
          const int opened = open((io.path() / file).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
          if (opened < 0 || dup2(opened, fd) < 0) _exit(120);
          close(opened);
        } else {
          int ends[2];
          if (pipe(ends) != 0 || dup2(ends[1], fd) < 0) _exit(120);
          close(ends[0]);
          close(ends[1]);
        }
      };
      if (dup2(answers[0], 0) < 0) _exit(120);
      close(answers[0]);
      close(answers[1]);
      if (chdir(dir.c_str()) != 0) _exit(121);
      signal(SIGPIPE, SIG_DFL);
      alarm(60);
      place(c.error, 2, "stderr");
      place(c.output, 1, "stdout");
      char path[] = "PATH=/usr/bin:/bin";
      char console[] = "-3=console.txt";
      char* envp[] = {path, console, nullptr};
      char* argv[] = {const_cast<char*>(binary.c_str()), nullptr};
      execve(binary.c_str(), argv, envp);
      _exit(123);
    }
    close(answers[0]);
    // The banner's first record reaches the console file at once: all three files are open.
    for (int waited = 0; waited < 3000; ++waited) {
      std::error_code ignored;
      if (fs::file_size(dir / "console.txt", ignored) > 0 && !ignored) break;
      usleep(10000);
    }
    ASSERT_GT(fs::file_size(dir / "console.txt"), 0u);
    fs::remove_all(dir);
    ASSERT_EQ(write(answers[1], kEthaneAnswers.data(), kEthaneAnswers.size()),
              static_cast<ssize_t>(kEthaneAnswers.size()));
    close(answers[1]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string out = readFile(io.path() / "stdout");
    const std::string err = readFile(io.path() / "stderr");
    EXPECT_EQ(out, c.onOutput == 3 ? line + "\r\n" + line + "\r\n" + line + "\r\n" : "");
    EXPECT_EQ(err, c.onError == 3 ? line + "\n" + line + "\n" + line + "\n" : "");
  }
}

}  // namespace
}  // namespace e2e
