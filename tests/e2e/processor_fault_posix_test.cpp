// Processor faults under the record layer (a test program that provokes each), without the
// alternate stack, and fault signals that arrive at a prompt: one line and status 1, or the
// last-resort report and status 255.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include "run_checks.h"
#include "terminal.h"

namespace e2e {
namespace {

using support::readFile;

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

}  // namespace
}  // namespace e2e
