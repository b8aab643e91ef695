// morvas with every allocation from the n-th on failing, for every n: one line and status 1, or
// a normal end, never an abort.
#include <gtest/gtest.h>

#include <cstdio>

#include "run_checks.h"

namespace e2e {
namespace {

using support::readFile;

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
}  // namespace e2e
