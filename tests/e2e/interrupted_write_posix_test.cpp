// The programs under real faults: standard handles closed or broken, a full device and a
// full file system, interrupts at every prompt, a directory pulled away mid-run, and
// input far outside what a person types. Each must end in one clear diagnostic and exit
// status 1 (or a normal end), with the files as the rules leave them.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>

#include "support/child_process.h"
#include "terminal.h"

namespace {

namespace fs = std::filesystem;
using support::readFile;

const fs::path kEthane = fs::path(MORVA_SOURCE_DIR) / "tests/e2e/fixtures/ethane-spin";
const std::string kEthaneAnswers = "6\n1\n1.54\n1.09\n109.47\n";

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The one diagnostic of the run ends `text`: "*ERR* ", the code, words of its message,
// and the line end (CR LF on standard output; LF alone in the last-resort message).
void expectLastDiagnostic(const std::string& text, const std::string& code,
                          const std::string& words) {
  EXPECT_EQ(count(text, "*ERR*"), 1u) << text;
  const auto at = text.rfind("*ERR* ");
  ASSERT_NE(at, std::string::npos) << text;
  const std::string line = text.substr(at);
  EXPECT_TRUE(line.starts_with("*ERR* " + code + " ")) << line;
  EXPECT_NE(line.find(words), std::string::npos) << line;
  EXPECT_TRUE(line.ends_with("\n")) << line;
  EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
}

void expectEthaneFiles(const fs::path& dir) {
  EXPECT_EQ(readFile(dir / "morvas.out"), readFile(kEthane / "after/morvas.out"));
  EXPECT_EQ(readFile(dir / "f01"), readFile(kEthane / "after/f01"));
}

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

// A file-size limit: a write beyond it stores what fits (a short write) or nothing. The
// first record of a reused file is still cut after what this run wrote, so each file holds
// a prefix of this run's records and never old content behind new; a file that nothing of
// this run reached keeps its old content. Standard output is a pipe, which has no size.
TEST(FileSizeLimit, EachFileHoldsAPrefixOfThisRun) {
  struct Case {
    rlim_t limit;  ///< bytes
    const char* reason;
    std::size_t diagnostics;
  };
  const Case cases[] = {
      {0, "File too large", 1},  // the first record of the coordinate file fails outright
      {20, "disk full", 2},      // a short first record of f01; the coordinate file at close
      {640, "disk full", 1},     // the coordinate file fits; f01 falls short at close
  };
  const std::string coordinates = readFile(kEthane / "after/morvas.out");
  const std::string table = readFile(kEthane / "after/f01");
  const std::string old(1000, 'o');  // longer than either file
  for (const Case& c : cases) {
    for (const bool reused : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << "limit " << c.limit << (reused ? ", files reused" : ", files new"));
      support::ScratchDir dir;
      if (reused) {
        support::writeFile(dir.path() / "morvas.out", old);
        support::writeFile(dir.path() / "f01", old);
      }
      int ends[2];
      ASSERT_EQ(pipe(ends), 0);
      support::RunOptions options{"morvas", kEthaneAnswers, {}, false, [&] {
                                    if (dup2(ends[1], 1) < 0) _exit(124);
                                    close(ends[0]);
                                    close(ends[1]);
                                    const rlimit limit{c.limit, c.limit};
                                    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(124);
                                  }};
      const support::RunResult result = support::runProgram(dir.path(), options);
      close(ends[1]);
      std::string out;
      char buffer[4096];
      for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
      close(ends[0]);
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(count(out, "*ERR* IO-09 I/O failure: " + std::string(c.reason) + "\r\n"),
                c.diagnostics)
          << out;
      EXPECT_EQ(count(out, "*ERR*"), c.diagnostics) << out;
      const auto expected = [&](const std::string& full) {
        return c.limit == 0 && reused ? old : full.substr(0, c.limit);
      };
      EXPECT_EQ(readFile(dir.path() / "morvas.out"), expected(coordinates));
      EXPECT_EQ(readFile(dir.path() / "f01"), expected(table));
    }
  }
}

// A file system with room for one page: the coordinate file takes it, the table's first
// record finds none. The coordinate file keeps every record handed over before the
// failure; the table stays empty.
TEST(DiskFull, RecordsHandedOverBeforeTheFailureStay) {
  support::ScratchDir dir;
  if (mount("morva-full", dir.path().c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
  }
  struct Unmount {
    const fs::path& path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{dir.path()};
  {
    const int filler = open((dir.path() / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(filler, 0);
    const std::string page(4096, 'x');
    while (write(filler, page.data(), page.size()) > 0) {
    }
    ASSERT_EQ(errno, ENOSPC);
    const off_t full = lseek(filler, 0, SEEK_END);
    ASSERT_EQ(ftruncate(filler, full / 4096 * 4096 - 4096), 0);
    close(filler);
  }
  const support::RunResult result =
      support::runProgram(dir.path(), {"morvas", kEthaneAnswers, {}, false});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "");
  expectLastDiagnostic(result.out, "IO-09", "No space left on device");
  EXPECT_TRUE(result.out.starts_with(readFile(kEthane / "stdout"))) << result.out;
  EXPECT_EQ(readFile(dir.path() / "morvas.out"), readFile(kEthane / "after/morvas.out"));
  EXPECT_EQ(readFile(dir.path() / "f01"), "");
}

// Ctrl-C at a prompt ends the run there: one KO-05 line, status 1, and no further question.
// Both files were connected at the start and nothing was written to them: new ones stay
// empty, reused ones exactly as they were.
TEST(Interrupt, CtrlCAtAPromptEndsTheRunThere) {
  const char* prompts[] = {"Central Atom A, Z = ? ", "Terminal Atom B, Z = ? ", "A - A = ? ",
                           "A - B = ? ", "A-A-B = ? "};
  struct Case {
    const char* program;
    int at;       ///< the prompt answered by Ctrl-C; those before it are answered
    bool reused;  ///< both files hold old content before the run
  };
  const Case cases[] = {{"morva", 0, false}, {"morva", 3, false}, {"morvas", 0, true},
                        {"morvas", 1, true}, {"morvas", 2, true}, {"morvas", 3, true},
                        {"morvas", 4, true}};
  const char* answers[] = {"6\r", "1\r", "1.54\r", "1.09\r"};
  const std::string oldCoordinates = "old coordinates\r\nsecond line\r\n";
  const std::string oldTable = "old table\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " at " + prompts[c.at]);
    support::ScratchDir dir;
    const fs::path coordinates = dir.path() / (std::string(c.program) + ".out");
    if (c.reused) {
      support::writeFile(coordinates, oldCoordinates);
      support::writeFile(dir.path() / "f01", oldTable);
    }
    e2e::Terminal terminal(dir.path(), c.program);
    for (int i = 0; i < c.at; ++i) {
      ASSERT_TRUE(terminal.waitFor(prompts[i])) << terminal.screen();
      terminal.type(answers[i]);
    }
    ASSERT_TRUE(terminal.waitFor(prompts[c.at])) << terminal.screen();
    terminal.type("\x03");
    EXPECT_EQ(terminal.finish(), 1) << terminal.screen();
    EXPECT_EQ(count(terminal.screen(), "*ERR*"), 1u) << terminal.screen();
    EXPECT_NE(terminal.screen().find("*ERR* KO-05 "), std::string::npos) << terminal.screen();
    if (c.at + 1 < 5) {
      EXPECT_EQ(terminal.screen().find(prompts[c.at + 1]), std::string::npos) << terminal.screen();
    }
    EXPECT_EQ(readFile(coordinates), c.reused ? oldCoordinates : "");
    EXPECT_EQ(readFile(dir.path() / "f01"), c.reused ? oldTable : "");
  }
}

// Both files are open from the start: moved away with their directory, they are complete in
// the new place; removed with it, the records have nowhere to go, and the run says so at
// the end instead of reporting success (one line for each of the two files).
TEST(DirectoryGone, FilesFollowTheirOpenConnections) {
  for (const bool removed : {false, true}) {
    SCOPED_TRACE(removed ? "removed" : "moved");
    support::ScratchDir parent;
    const fs::path dir = parent.path() / "work";
    const fs::path moved = parent.path() / "moved";
    fs::create_directory(dir);
    e2e::Terminal terminal(dir, "morvas");
    const std::pair<const char*, const char*> dialogue[] = {{"Central Atom A, Z = ? ", "6\r"},
                                                            {"Terminal Atom B, Z = ? ", "1\r"},
                                                            {"A - A = ? ", "1.54\r"},
                                                            {"A - B = ? ", "1.09\r"}};
    for (const auto& [prompt, answer] : dialogue) {
      ASSERT_TRUE(terminal.waitFor(prompt)) << terminal.screen();
      terminal.type(answer);
    }
    ASSERT_TRUE(terminal.waitFor("A-A-B = ? ")) << terminal.screen();
    if (removed) {
      fs::remove_all(dir);
    } else {
      fs::rename(dir, moved);
    }
    terminal.type("109.47\r");
    EXPECT_EQ(terminal.finish(), removed ? 1 : 0) << terminal.screen();
    EXPECT_EQ(count(terminal.screen(), "*ERR* IO-09 I/O failure: No such file or directory"),
              removed ? 2u : 0u)
        << terminal.screen();
    EXPECT_FALSE(fs::exists(dir));
    if (!removed) expectEthaneFiles(moved);
  }
}

// Input far beyond what a person types: a stream line keeps its first 1024 characters and
// blank lines are passed over however many there are.
TEST(HugeInput, LongLinesAndManyBlankLines) {
  const std::string tenMegabytes(10 << 20, ' ');
  struct Case {
    const char* name;
    std::string input;
    const char* code;  ///< nullptr for a normal end
  };
  const Case cases[] = {
      {"10 MB of blanks before the first answer", tenMegabytes + "99\n" + kEthaneAnswers, nullptr},
      {"a million blank lines before the first answer", std::string(1000000, '\n') + kEthaneAnswers,
       nullptr},
      {"a million CR LF lines before the angle",
       "6\n1\n1.54\n1.09\n" +
           [] {
             std::string s;
             for (int i = 0; i < 1000000; ++i) s += "\r\n";
             return s;
           }() +
           "109.47\n",
       nullptr},
      // Cut at 1024 characters: 1 followed by 1023 zeros, beyond every double.
      {"a 10 MB distance", "6\n1\n1" + std::string(10 << 20, '0') + "\n1.09\n109.47\n", "IO-38"},
      {"a 10 MB word", "6\n" + std::string(10 << 20, 'x') + "\n", "IO-07"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::ScratchDir dir;
    const support::RunResult result =
        support::runProgram(dir.path(), {"morvas", c.input, {}, false});
    EXPECT_EQ(result.err, "");
    if (c.code == nullptr) {
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.out, readFile(kEthane / "stdout"));
      expectEthaneFiles(dir.path());
    } else {
      EXPECT_EQ(result.status, 1);
      expectLastDiagnostic(result.out, c.code, "");
      EXPECT_EQ(readFile(dir.path() / "morvas.out"), "");
      EXPECT_EQ(readFile(dir.path() / "f01"), "");
    }
  }
}

// Random bytes, plain or drawn mostly from the characters of answers so that some runs go
// deep into the dialogue: every run ends normally or with exactly one diagnostic of the
// free-form reader, never by a signal, and a failed run leaves the reused files as they
// were.
TEST(RandomInput, EndsInAValueOrOneDiagnostic) {
  const std::string answerCharacters = "0123456789+-.eEdDtT,/*() \t\r\n\n\n\x1a'";
  const std::string oldCoordinates = "old coordinates\r\n";
  const std::string oldTable = "old table\r\n";
  for (unsigned seed = 1; seed <= 24; ++seed) {
    std::mt19937 random(seed);
    std::string input(1 + random() % 400, '\0');
    for (char& c : input) {
      c = seed % 3 == 0 ? static_cast<char>(random())
                        : answerCharacters[random() % answerCharacters.size()];
    }
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    support::ScratchDir dir;
    support::writeFile(dir.path() / "morvas.out", oldCoordinates);
    support::writeFile(dir.path() / "f01", oldTable);
    const support::RunResult result = support::runProgram(dir.path(), {"morvas", input, {}, false});
    EXPECT_EQ(result.err, "");
    ASSERT_TRUE(result.status == 0 || result.status == 1) << result.status;
    if (result.status == 0) {
      EXPECT_EQ(count(result.out, "*ERR*"), 0u);
      EXPECT_EQ(fs::file_size(dir.path() / "morvas.out"), 627u);
      EXPECT_EQ(fs::file_size(dir.path() / "f01"), 696u);
      continue;
    }
    const auto at = result.out.rfind("*ERR* ");
    ASSERT_NE(at, std::string::npos) << result.out;
    const std::string code = result.out.substr(at + 6, 5);
    EXPECT_TRUE(code == "IO-07" || code == "IO-09" || code == "IO-11" || code == "IO-37" ||
                code == "IO-38")
        << code;
    expectLastDiagnostic(result.out, code, "");
    EXPECT_EQ(readFile(dir.path() / "morvas.out"), oldCoordinates);
    EXPECT_EQ(readFile(dir.path() / "f01"), oldTable);
  }
}

}  // namespace

namespace {

// Blocks `signals` in the calling process; a program started from it inherits the mask, as
// from a launcher or job runner that leaves signals blocked.
void blockSignals(std::initializer_list<int> signals) {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : signals) sigaddset(&set, signal);
  if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) _exit(124);
}

// Each case as it is, then with the signals blocked when the program starts.
template <class Case, std::size_t N>
std::vector<std::pair<Case, bool>> withFaultSignalsBlockedOrNot(const Case (&cases)[N]) {
  std::vector<std::pair<Case, bool>> all;
  for (const bool blocked : {false, true}) {
    for (const Case& c : cases) all.emplace_back(c, blocked);
  }
  return all;
}

// Each processor fault, provoked by a test program that runs under the record layer with
// one record of "fault.out" on disk and one in its buffer, started as usual and with the fault
// signals blocked (a blocked fault signal would kill the process whatever its handler). A refused
// access, an undefined instruction and an integer division end like any reported failure: one line,
// the units closed (both records), status 1. Everything else gets the last-resort report on
// standard error and status 255, without closing the units (the buffered record is lost).
TEST(ProcessorFaults, EachFaultEndsInOneLineOrTheLastResortReport) {
  struct Case {
    const char* fault;
    const char* code;        ///< of the diagnostic on standard output, or nullptr
    const char* lastResort;  ///< the sentence on standard error, or nullptr
    int status;
    const char* file;
    bool closeStandardError = false;
  };
  const Case cases[] = {
    {"null-write", "CP-01", nullptr, 1, "first record\r\nsecond record\r\n"},
    {"undefined-instruction", "CP-01", nullptr, 1, "first record\r\nsecond record\r\n"},
#if defined(__x86_64__) || defined(__i386__)  // an AArch64 division by zero gives 0, no fault
    {"divide-by-zero", "KO-04", nullptr, 1, "first record\r\nsecond record\r\n"},
    {"divide-overflow", "KO-04", nullptr, 1, "first record\r\nsecond record\r\n"},
#endif
    {"stack-overflow", nullptr, "processor fault: stack overflow at address 0x", 255,
     "first record\r\n"},
    {"floating-point-trap", nullptr, "processor fault: floating-point exception at address 0x", 255,
     "first record\r\n"},
    {"fault-while-reporting", "CP-01",
     "processor fault while a fault was reported: memory access refused at address 0x", 255,
     "first record\r\n"},
    {"stack-overflow", nullptr, nullptr, 255, "first record\r\n", true},
#if defined(__x86_64__)
    // The handler clears the flag first: its own unaligned accesses would fault again.
    {"alignment-check", "CP-01", nullptr, 1, "first record\r\nsecond record\r\n"},
#endif
#if defined(__x86_64__) || defined(__aarch64__)
    // The dump of the stack stops at the first word it cannot read instead of faulting.
    {"wild-stack-pointer", nullptr, "processor fault: stack overflow at address 0x", 255,
     "first record\r\n"},
#endif
  };
  for (const auto& [c, blocked] : withFaultSignalsBlockedOrNot(cases)) {
    SCOPED_TRACE(std::string(c.fault) + (c.closeStandardError ? ", standard error closed" : "") +
                 (blocked ? ", fault signals blocked at the start" : ""));
    support::ScratchDir dir;
    support::RunOptions options{"fault_program", "", {}, false, [&c, blocked = blocked] {
                                  if (c.closeStandardError) close(2);
                                  if (blocked) blockSignals({SIGSEGV, SIGBUS, SIGILL, SIGFPE});
                                  alarm(60);
                                }};
    options.arguments = {c.fault};
    const support::RunResult result = support::runProgram(dir.path(), options);
    EXPECT_EQ(result.status, c.status);
    if (c.code != nullptr) {
      expectLastDiagnostic(result.out, c.code,
                           c.code == std::string("KO-04")
                               ? "integer division by zero"
                               : "the processor refused an instruction or a memory access");
      EXPECT_TRUE(result.out.starts_with("before the fault\r\n*ERR* ")) << result.out;
    } else {
      EXPECT_EQ(count(result.out, "*ERR*"), 0u) << result.out;
    }
    if (c.lastResort != nullptr) {
      EXPECT_TRUE(result.err.starts_with(c.lastResort)) << result.err;
      EXPECT_NE(result.err.find("\nregisters:\n"), std::string::npos) << result.err;
#if defined(__x86_64__)
      EXPECT_NE(result.err.find("  rip "), std::string::npos) << result.err;
#endif
      EXPECT_NE(result.err.find("\nstack from 0x"), std::string::npos) << result.err;
      // One report: the report itself never faults.
      EXPECT_EQ(count(result.err, "processor fault"), 1u) << result.err;
      if (c.fault == std::string("wild-stack-pointer")) {
        EXPECT_TRUE(result.err.ends_with(" not readable\n")) << result.err;
      }
    } else {
      EXPECT_EQ(result.err, "");
    }
    EXPECT_EQ(readFile(dir.path() / "fault.out"), c.file);
  }
}

// The alternate stack refused at start-up (strace makes sigaltstack fail): the handlers are
// installed all the same and run on the program's own stack, so a refused access is still
// reported in order; only a stack overflow, which leaves no stack to run a handler on, ends
// by the system's default, killed by SIGSEGV with the buffered records lost.
TEST(ProcessorFaults, WithoutTheAlternateStackFaultsAreStillReported) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's runtime sets up an alternate stack of its own and stops "
                  "when that is refused";
#endif
  struct Case {
    const char* fault;
    int status;
    const char* code;  ///< nullptr when the system ends the process
  };
  const Case cases[] = {{"null-write", 1, "CP-01"},
                        {"undefined-instruction", 1, "CP-01"},
                        {"stack-overflow", 128 + SIGSEGV, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    support::ScratchDir dir;
    const std::string program = support::programPath("fault_program");
    const support::RunResult result =
        support::runChild({dir.path(), "", true}, [&]() -> std::string {
          std::vector<std::string> args{
              "strace", "-f",    "-qq",  "-o", "/dev/null", "-e", "inject=sigaltstack:error=ENOMEM",
              "--",     program, c.fault};
          std::vector<char*> argv;
          for (std::string& a : args) argv.push_back(a.data());
          argv.push_back(nullptr);
          alarm(60);
          execvp(argv[0], argv.data());
          _exit(123);
        });
    if (result.status == 123 || result.err.starts_with("strace: ")) {
      GTEST_SKIP() << "strace cannot run here: " << result.err;
    }
    EXPECT_EQ(result.status, c.status) << result.out << result.err;
    if (c.code != nullptr) {
      expectLastDiagnostic(result.out, c.code, "the processor refused");
      EXPECT_EQ(readFile(dir.path() / "fault.out"), "first record\r\nsecond record\r\n");
    } else {
      EXPECT_EQ(count(result.out, "*ERR*"), 0u) << result.out;
      EXPECT_EQ(readFile(dir.path() / "fault.out"), "first record\r\n");
    }
    EXPECT_EQ(result.err, "");
  }
}

// A fault signal that arrives while morvas waits for its first answer ends the run like a
// fault of its own: one line after the prompt, status 1, the reused files untouched; also
// when the program was started with that signal blocked.
TEST(ProcessorFaults, FaultSignalAtThePromptIsReportedInOrder) {
  const std::pair<int, const char*> cases[] = {{SIGSEGV, "*ERR* CP-01 "},
                                               {SIGBUS, "*ERR* CP-01 "},
                                               {SIGILL, "*ERR* CP-01 "},
                                               {SIGFPE, "*ERR* KO-04 "}};
  for (const auto& [c, blocked] : withFaultSignalsBlockedOrNot(cases)) {
    const auto& [signal, line] = c;
    SCOPED_TRACE(std::string(strsignal(signal)) + (blocked ? ", blocked at the start" : ""));
    support::ScratchDir dir;
    support::writeFile(dir.path() / "morvas.out", "old coordinates\r\n");
    support::writeFile(dir.path() / "f01", "old table\r\n");
    e2e::Terminal terminal(dir.path(), "morvas", e2e::LineEditing::kCanonical,
                           [blocked = blocked, signal = signal] {
                             if (blocked) blockSignals({signal});
                           });
    ASSERT_TRUE(terminal.waitFor("Central Atom A, Z = ? ")) << terminal.screen();
    kill(terminal.pid(), signal);
    EXPECT_EQ(terminal.finish(), 1) << terminal.screen();
    EXPECT_EQ(count(terminal.screen(), "*ERR*"), 1u) << terminal.screen();
    EXPECT_NE(terminal.screen().find(std::string("Z = ? ") + line), std::string::npos)
        << terminal.screen();
    EXPECT_EQ(readFile(dir.path() / "morvas.out"), "old coordinates\r\n");
    EXPECT_EQ(readFile(dir.path() / "f01"), "old table\r\n");
  }
}

// Ctrl-C and Ctrl-\ at a prompt of a program started with both interrupt signals blocked (or
// ignored, as a shell leaves a background job): the run still ends there with KO-05 and
// status 1, and the reused files are untouched, as when the program starts as usual.
TEST(Interrupt, BlockedOrIgnoredAtTheStartStillEndsTheRun) {
  struct Case {
    const char* key;
    bool ignored;  ///< ignored rather than blocked
  };
  const Case cases[] = {{"\x03", false}, {"\x1c", false}, {"\x03", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.key[0] == 3 ? "Ctrl-C" : "Ctrl-\\")
                                    << (c.ignored ? ", ignored" : ", blocked"));
    support::ScratchDir dir;
    support::writeFile(dir.path() / "morvas.out", "old coordinates\r\n");
    support::writeFile(dir.path() / "f01", "old table\r\n");
    e2e::Terminal terminal(dir.path(), "morvas", e2e::LineEditing::kCanonical, [&c] {
      if (c.ignored) {
        signal(SIGINT, SIG_IGN);
        signal(SIGQUIT, SIG_IGN);
      } else {
        blockSignals({SIGINT, SIGQUIT});
      }
    });
    ASSERT_TRUE(terminal.waitFor("Central Atom A, Z = ? ")) << terminal.screen();
    terminal.type(c.key);
    EXPECT_EQ(terminal.finish(), 1) << terminal.screen();
    EXPECT_EQ(count(terminal.screen(), "*ERR*"), 1u) << terminal.screen();
    // The terminal echoes the key as ^C or ^\ between the prompt and the line.
    EXPECT_NE(terminal.screen().find(std::string("Z = ? ^") + static_cast<char>(c.key[0] + 64) +
                                     "*ERR* KO-05 keyboard interrupt"),
              std::string::npos)
        << terminal.screen();
    EXPECT_EQ(readFile(dir.path() / "morvas.out"), "old coordinates\r\n");
    EXPECT_EQ(readFile(dir.path() / "f01"), "old table\r\n");
  }
}

// A FIFO that nobody writes, named for the console input ("-2") or for f01, and that the user
// may only read: the program opens it read-only, an open that would wait for a writer. Ctrl-C
// and Ctrl-\ at the first prompt still end the run there with KO-05 and status 1; the banner
// comes first, so f01 is opened without waiting. (A superuser may write any FIFO and opens it
// for both directions, which never waits: the program runs as nobody then.)
TEST(Interrupt, OpenOfAFifoThatNobodyWritesCanBeInterrupted) {
  struct Case {
    const char* variable;
    const char* key;
  };
  const Case cases[] = {{"-2", "\x03"}, {"-2", "\x1c"}, {"f01", "\x03"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.variable << (c.key[0] == 3 ? ", Ctrl-C" : ", Ctrl-\\"));
    support::ScratchDir dir;
    fs::permissions(dir.path(), fs::perms::all);
    const fs::path fifo = dir.path() / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0444), 0);
    e2e::Terminal terminal(
        dir.path(), "morvas", e2e::LineEditing::kCanonical,
        [] {
          if (geteuid() == 0 && (setgid(support::kNobody) != 0 || setuid(support::kNobody) != 0))
            _exit(122);
        },
        {std::string(c.variable) + "=" + fifo.string()});
    ASSERT_TRUE(terminal.waitFor("Central Atom A, Z = ? ")) << terminal.screen();
    terminal.type(c.key);
    EXPECT_EQ(terminal.finish(), 1) << terminal.screen();
    EXPECT_EQ(count(terminal.screen(), "*ERR*"), 1u) << terminal.screen();
    EXPECT_NE(terminal.screen().find("*ERR* KO-05 keyboard interrupt"), std::string::npos)
        << terminal.screen();
    EXPECT_EQ(readFile(dir.path() / "morvas.out"), "");
  }
}

// morvas with the answers, standard output into `out`, every write request traced by strace;
// `inject` is strace's injection rule ("" for none), `log` where strace writes its trace.
std::vector<std::string> stracedMorvas(const std::string& inject, const std::string& log) {
  std::vector<std::string> args{"strace", "-f", "-qq", "-o", log};
  if (!inject.empty()) {
    args.push_back("-e");
    args.push_back(inject);
  }
  args.push_back("--");
  args.push_back(support::programPath("morvas"));
  return args;
}

// Starts `args` in `dir` with the ethane answers on standard input and both outputs in `out`.
pid_t startIn(const fs::path& dir, const fs::path& out, std::vector<std::string> args) {
  support::writeFile(out.parent_path() / "answers", kEthaneAnswers);
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open((out.parent_path() / "answers").c_str(), O_RDONLY);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(o, 2) < 0) _exit(120);
    if (chdir(dir.c_str()) != 0) _exit(121);
    signal(SIGINT, SIG_DFL);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    char path[] = "PATH=/usr/bin:/bin";
    char* envp[] = {path, nullptr};
    execvpe(argv[0], argv.data(), envp);
    _exit(123);
  }
  return pid;
}

int waitStatus(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A signal that lands while the first write of the coordinate file is held at its exit (by
// strace's delay injection): the bytes are in the file, the program has not yet noted it, and
// the cut after the first record is still to come. SIGSEGV and SIGFPE end the run from the
// fault handler, which closes the units itself; Ctrl-C lets the statement finish. Either way the
// reused coordinate file holds exactly its first record, the one record handed over, never
// that record twice nor old content behind it, and f01, which nothing reached, keeps its old
// content.
TEST(SignalInTheMiddle, FileHoldsOldContentOrExactlyTheRecordsHandedOver) {
  const std::string old = "OLD CONTENT, LONGER THAN THE FIRST RECORD\r\nOLD LINE TWO\r\n";
  const std::string first = readFile(kEthane / "after/morvas.out").substr(0, 7);
  ASSERT_EQ(first, "    8\r\n");
  // Which write request is the coordinate file's first: the first that writes its first record.
  int held = 0;
  {
    support::ScratchDir dir;
    support::ScratchDir io;
    support::writeFile(dir.path() / "morvas.out", old);
    support::writeFile(dir.path() / "f01", old);
    const fs::path log = io.path() / "trace";
    const int status = waitStatus(
        startIn(dir.path(), io.path() / "out", stracedMorvas("trace=write", log.string())));
    if (status != 0) GTEST_SKIP() << "strace cannot trace here: " << readFile(io.path() / "out");
    std::istringstream lines(readFile(log));
    int writes = 0;
    for (std::string line; std::getline(lines, line) && held == 0;) {
      if (line.find(" write(") == std::string::npos) continue;
      ++writes;
      if (line.find(", \"    8\\r\\n\", 7)") != std::string::npos) held = writes;
    }
    ASSERT_GT(held, 0) << readFile(log);
  }
  const std::pair<int, const char*> cases[] = {{SIGSEGV, "*ERR* CP-01 "},
                                               {SIGFPE, "*ERR* KO-04 "},
                                               {SIGINT, "*ERR* KO-05 keyboard interrupt"}};
  for (const auto& [signal, line] : cases) {
    SCOPED_TRACE(strsignal(signal));
    support::ScratchDir dir;
    support::writeFile(dir.path() / "morvas.out", old);
    support::writeFile(dir.path() / "f01", old);
    // In a child that adopts the program when strace is gone, so that its status can be had.
    const support::RunResult run = support::runInChild([&]() -> std::string {
      if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) return "no subreaper";
      support::ScratchDir io;
      const std::string inject = "inject=write:delay_exit=600000000:when=" + std::to_string(held);
      const pid_t tracer =
          startIn(dir.path(), io.path() / "out", stracedMorvas(inject, "/dev/null"));
      // Held: the first record is in the file. A broken build shows as no record, not a hang.
      for (int i = 0; i < 6000 && !readFile(dir.path() / "morvas.out").starts_with(first); ++i)
        usleep(10000);
      if (!readFile(dir.path() / "morvas.out").starts_with(first)) return "never held";
      const std::string children = readFile(fs::path("/proc") / std::to_string(tracer) / "task" /
                                            std::to_string(tracer) / "children");
      const pid_t program = static_cast<pid_t>(std::atoi(children.c_str()));
      if (program <= 0) return "no program";
      kill(program, signal);
      // strace gone, the program runs on from the held request and takes the signal.
      kill(tracer, SIGKILL);
      waitStatus(tracer);
      const int status = waitStatus(program);
      return std::to_string(status) + "\n" + readFile(io.path() / "out");
    });
    const auto end = run.report.find('\n');
    ASSERT_NE(end, std::string::npos) << run.report;
    const std::string out = run.report.substr(end + 1);
    EXPECT_EQ(run.report.substr(0, end), "1") << out;
    EXPECT_EQ(count(out, "*ERR*"), 1u) << out;
    EXPECT_NE(out.find(line), std::string::npos) << out;
    EXPECT_EQ(readFile(dir.path() / "morvas.out"), first);
    EXPECT_EQ(readFile(dir.path() / "f01"), old);
  }
}

// morvas with the answers under strace, whose injection rules `inject` send signals as given
// system calls are entered, with a file-size limit of `limit` bytes (none when RLIM_INFINITY).
// Standard output and error through pipes, which the limit does not cut. A signal sent on entry
// to a write of a regular file lands when the write has stored its bytes and the program has not
// yet noted it: the one moment at which a handler cannot know what is on disk.
support::RunResult injectedMorvas(const fs::path& dir, rlim_t limit,
                                  const std::vector<std::string>& inject) {
  std::vector<std::string> args{"strace", "-qq", "-o", "/dev/null"};
  for (const std::string& rule : inject) {
    args.push_back("-e");
    args.push_back(rule);
  }
  args.push_back("--");
  args.push_back(support::programPath("morvas"));
  return support::runChild({dir, kEthaneAnswers, true, true}, [&]() -> std::string {
    signal(SIGXFSZ, SIG_DFL);
    const rlimit size{limit, limit};
    if (limit != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(122);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(123);
  });
}

// The repair of a write that a fault interrupted restores only what this run changed, on every
// way the run can then end. The signal lands on the first write of the reused coordinate file,
// whose cut is still to come; more signals land during the repair or the diagnostic. When the
// write cannot reach the file (a file-size limit of 0) the file keeps its old bytes; when it can,
// the file holds exactly this run's first record, never that record with old content behind
// it, and never nothing. SIGSEGV sent this way is reported (CP-01); SIGFPE, sent with a code no
// processor gives, goes to the last-resort report; SIGTERM, whose default ends the process, waits
// until the repair is done.
TEST(SignalInTheMiddle, TheRepairRestoresOnlyWhatThisRunChanged) {
  const std::string old = "OLD COORDINATES OF AN EARLIER RUN, SEVENTY-FOUR BYTES IN ALL\r\nOLD LINE 2\r\n";
  ASSERT_EQ(old.size(), 74u);
  const std::string first = readFile(kEthane / "after/morvas.out").substr(0, 7);
  ASSERT_EQ(first, "    8\r\n");
  // Which write request is the coordinate file's first (the one of its first record), and which
  // position request the first after it: the repair's, when a fault interrupts that write.
  int n = 0;
  int seeks = 0;
  {
    support::ScratchDir dir;
    support::ScratchDir io;
    const fs::path log = io.path() / "trace";
    const int status = waitStatus(startIn(dir.path(), io.path() / "out",
                                          stracedMorvas("trace=write,lseek", log.string())));
    if (status != 0) GTEST_SKIP() << "strace cannot trace here: " << readFile(io.path() / "out");
    std::istringstream lines(readFile(log));
    int writes = 0;
    for (std::string line; std::getline(lines, line) && n == 0;) {
      if (line.find(" lseek(") != std::string::npos) ++seeks;
      if (line.find(" write(") == std::string::npos) continue;
      ++writes;
      if (line.find(", \"    8\\r\\n\", 7)") != std::string::npos) n = writes;
    }
    ASSERT_GT(n, 0) << readFile(log);
  }
  const auto at = [](const char* signal, int from, const std::string& range = "") {
    return "inject=write:signal=" + std::string(signal) + ":when=" + std::to_string(from) + range;
  };
  const std::string termDuringRepair = "inject=lseek:signal=SIGTERM:when=" + std::to_string(seeks + 1);
  struct Case {
    const char* what;
    rlim_t limit;
    std::vector<std::string> inject;
    int status;
    std::string coordinates;
  };
  const Case cases[] = {
      {"refused write, SIGSEGV", 0, {at("SIGSEGV", n)}, 1, old},
      {"refused write, SIGFPE", 0, {at("SIGFPE", n)}, 255, old},
      {"refused write, SIGSEGV, SIGTERM in the repair", 0, {at("SIGSEGV", n), termDuringRepair},
       128 + SIGTERM, old},
      {"SIGFPE: the last resort", RLIM_INFINITY, {at("SIGFPE", n)}, 255, first},
      {"SIGSEGV, another while the diagnostic is written", RLIM_INFINITY,
       {at("SIGSEGV", n, ".." + std::to_string(n + 2) + "+2")}, 255, first},
      {"SIGSEGV on every write from the first record on", RLIM_INFINITY,
       {at("SIGSEGV", n, "+")}, 255, first},
      {"SIGSEGV, SIGTERM in the repair", RLIM_INFINITY, {at("SIGSEGV", n), termDuringRepair},
       128 + SIGTERM, first},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    support::ScratchDir dir;
    support::writeFile(dir.path() / "morvas.out", old);
    support::writeFile(dir.path() / "f01", old);
    const support::RunResult run = injectedMorvas(dir.path(), c.limit, c.inject);
    if (run.status == 123 || run.err.starts_with("strace: "))
      GTEST_SKIP() << "strace cannot inject here: " << run.err;
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    if (c.status == 1) {
      EXPECT_NE(run.out.find("*ERR* CP-01 "), std::string::npos) << run.out;
    }
    EXPECT_EQ(readFile(dir.path() / "morvas.out"), c.coordinates);
    EXPECT_EQ(readFile(dir.path() / "f01"), old);
  }
}

// f01 naming a pipe (a FIFO, held open by a reader): a file that cannot be cut after its first
// record. The record goes into the pipe and the cut fails with "Illegal seek", after the
// coordinate file was written in full. A fault that lands as that record is written finds a
// handle that cannot go back: the record is not sent again, so the reader gets it once.
TEST(SignalInTheMiddle, APipeTakesTheFirstRecordOnceAndCannotBeCut) {
  const std::string table = readFile(kEthane / "after/f01");
  const std::string header = table.substr(0, table.find("\r\n") + 2);
  for (const bool fault : {false, true}) {
    SCOPED_TRACE(fault ? "SIGSEGV as the record is written" : "no fault");
    support::ScratchDir dir;
    ASSERT_EQ(mkfifo((dir.path() / "f01").c_str(), 0644), 0);
    const int reader = open((dir.path() / "f01").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::vector<std::string> inject;
    if (fault) {
      // The table's first write: the one after the coordinate file's, the last before the end.
      int n = 0;
      {
        support::ScratchDir traced;
        support::ScratchDir io;
        ASSERT_EQ(mkfifo((traced.path() / "f01").c_str(), 0644), 0);
        const int held = open((traced.path() / "f01").c_str(), O_RDONLY | O_NONBLOCK);
        const fs::path log = io.path() / "trace";
        waitStatus(startIn(traced.path(), io.path() / "out",
                           stracedMorvas("trace=write", log.string())));
        close(held);
        std::istringstream lines(readFile(log));
        int writes = 0;
        for (std::string line; std::getline(lines, line) && n == 0;) {
          if (line.find("write(") == std::string::npos) continue;
          ++writes;
          if (line.find("\"| Z ||NEQ||") != std::string::npos) n = writes;
        }
        if (n == 0) GTEST_SKIP() << "strace cannot trace here: " << readFile(log);
      }
      inject.push_back("inject=write:signal=SIGSEGV:when=" + std::to_string(n));
    }
    const support::RunResult run = injectedMorvas(dir.path(), RLIM_INFINITY, inject);
    if (run.status == 123 || run.err.starts_with("strace: "))
      GTEST_SKIP() << "strace cannot inject here: " << run.err;
    std::string piped;
    char buffer[4096];
    for (ssize_t got; (got = read(reader, buffer, sizeof buffer)) > 0;)
      piped.append(buffer, static_cast<std::size_t>(got));
    close(reader);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(piped, header);
    EXPECT_EQ(readFile(dir.path() / "morvas.out"), readFile(kEthane / "after/morvas.out"));
    expectLastDiagnostic(run.out, fault ? "CP-01" : "IO-09",
                         fault ? "processor" : "Illegal seek");
  }
}

// Standard output and error as pipes that the test reads (a file would be cut by the
// limit), and a limit on the size of every file the program writes (with SIGXFSZ left at
// its default, as a shell leaves it).
support::RunResult runWithFileSizeLimit(const fs::path& dir, const std::string& input,
                                        rlim_t limit) {
  support::RunOptions options;
  options.program = "morvas";
  options.input = input;
  options.outputThroughPipes = true;
  options.beforeStart = [limit] {
    signal(SIGXFSZ, SIG_DFL);
    const rlimit size{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(122);
  };
  return support::runProgram(dir, options);
}

// A file-size limit is a failed write, not a death by signal: at 0 the first record of the
// coordinate file is refused ("File too large") and the whole dialogue still reaches
// standard output before the line; inside f01 (650 of its 696 bytes) the write at close
// stores fewer bytes than asked, and the file keeps what fitted.
TEST(FileSizeLimit, WriteBeyondTheLimitIsAReportedFailure) {
  const std::string table = readFile(kEthane / "after/f01");
  struct Case {
    rlim_t limit;
    const char* words;
    std::string coordinates;
    std::string table;
  };
  const Case cases[] = {
      {0, "File too large", "", ""},
      {650, "disk full", readFile(kEthane / "after/morvas.out"), table.substr(0, 650)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "limit " << c.limit);
    support::ScratchDir dir;
    const support::RunResult result = runWithFileSizeLimit(dir.path(), kEthaneAnswers, c.limit);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "");
    expectLastDiagnostic(result.out, "IO-09", c.words);
    EXPECT_TRUE(result.out.starts_with(readFile(kEthane / "stdout"))) << result.out;
    EXPECT_EQ(readFile(dir.path() / "morvas.out"), c.coordinates);
    EXPECT_EQ(readFile(dir.path() / "f01"), c.table);
  }
}

// Every allocation from the n-th on fails, for every n from the first request of the process to
// the first that lets a run end normally, in the build linked as the programs ship and in one
// with the C library shared. Each run ends in exactly one line (MO-02, or IO-09 "out of memory"
// for a file's write buffer) with status 1 and the reused files untouched, or normally; never
// in an abort, also when the failing request was the C++ runtime's emergency pool for
// exceptions (the 6th request of the static program, the 1st of the dynamic one), so that no
// exception can be thrown after it.
//
// Only the static program's first five requests are beyond reach: the C library makes them in
// its own start-up, before the C++ runtime or the program runs (the program's origin, the two
// library search paths, the table the unwinder looks objects up in). It does not check the
// first four (it uses the null pointer and dies of SIGSEGV) and stops with its own fatal
// error at the fifth. Nothing of the run has happened then: nothing is printed and no file is
// touched. The dynamic program's loader allocates from memory of its own, so there every
// request is covered.
TEST(MemoryExhausted, EveryAllocationFromTheNthOnFails) {
  struct Case {
    const char* program;
    int startUpRequests;  ///< the C library's own, made before the program can act
  };
  const Case cases[] = {{"morvas-failing-allocation", 5}, {"morvas-failing-allocation-dynamic", 0}};
  const std::string oldFile = "OLD\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    if (!fs::exists(support::programPath(c.program))) {
      GTEST_SKIP()
          << "no build with the failing allocator here (a sanitizer build has its own allocator)";
    }
    int heldFrom = 0;
    int normalFrom = 0;
    for (int n = 1; n <= 200 && normalFrom == 0; ++n) {
      SCOPED_TRACE(testing::Message() << "failing from allocation " << n);
      support::ScratchDir dir;
      support::writeFile(dir.path() / "morvas.out", oldFile);
      support::writeFile(dir.path() / "f01", oldFile);
      const support::RunResult result = support::runProgram(
          dir.path(),
          {c.program, kEthaneAnswers, {"MORVA_FAIL_ALLOCATION_FROM=" + std::to_string(n)}, false});
      if (result.status == 0) {
        expectEthaneFiles(dir.path());
      } else {
        EXPECT_EQ(readFile(dir.path() / "morvas.out"), oldFile);
        EXPECT_EQ(readFile(dir.path() / "f01"), oldFile);
      }
      if (heldFrom == 0 && n <= c.startUpRequests && result.status != 0 && result.status != 1) {
        EXPECT_EQ(result.out, "") << "the program had started";
        continue;
      }
      if (heldFrom == 0) heldFrom = n;
      EXPECT_EQ(result.err, "");
      if (result.status == 0) {
        normalFrom = n;
        EXPECT_EQ(result.out, readFile(kEthane / "stdout"));
        break;
      }
      EXPECT_EQ(result.status, 1);
      const bool outOfMemory =
          result.out.find("*ERR* IO-09 I/O failure: out of memory") != std::string::npos;
      expectLastDiagnostic(result.out, outOfMemory ? "IO-09" : "MO-02",
                           outOfMemory ? "out of memory" : "memory");
    }
    EXPECT_GT(normalFrom, heldFrom) << "no run ended normally";
    RecordProperty(std::string(c.program) + "_holds_from", heldFrom);
    RecordProperty(std::string(c.program) + "_allocations", normalFrom - 1);
    std::printf("%s: guarantee holds from request %d; a normal run makes %d\n", c.program, heldFrom,
                normalFrom - 1);
  }
}

}  // namespace

namespace {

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
