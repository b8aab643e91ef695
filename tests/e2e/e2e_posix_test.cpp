// Both programs, run as a user runs them: what the two builds share and how they differ. The
// golden sessions under fixtures/ are run by scripts/run-sessions, one ctest entry each.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "support/child_process.h"

namespace {

namespace fs = std::filesystem;
using support::readFile;

// The two builds differ in the banner, the coordinate file's name and one character of
// "f01": the fifth of record 14, the spin flag.
TEST(Builds, DifferOnlyInBannerNameAndSpinFlag) {
  for (const char* input : {"6\n1\n1.54\n1.09\n109.47\n", "94\n1\n-3.5\n0\n179.9999999\n"}) {
    SCOPED_TRACE(input);
    support::ScratchDir spinDir;
    support::ScratchDir nonSpinDir;
    const auto spin = support::runProgram(spinDir.path(), {"morvas", input, {}, false});
    const auto nonSpin = support::runProgram(nonSpinDir.path(), {"morva", input, {}, false});
    ASSERT_EQ(spin.status, 0);
    ASSERT_EQ(nonSpin.status, 0);
    EXPECT_EQ(readFile(spinDir.path() / "morvas.out"), readFile(nonSpinDir.path() / "morva.out"));
    std::string spinTable = readFile(spinDir.path() / "f01");
    std::string nonSpinTable = readFile(nonSpinDir.path() / "f01");
    ASSERT_EQ(spinTable.size(), 696u);
    const std::size_t flag = 42 + 8 * 42 + 3 * 47 + 43 + 4;  // record 14, column 5
    EXPECT_EQ(spinTable[flag], '1');
    EXPECT_EQ(nonSpinTable[flag], '0');
    nonSpinTable[flag] = '1';
    EXPECT_EQ(spinTable, nonSpinTable);
    std::string screen = nonSpin.out;
    const std::string banner = "*** Program Morva(Tavrel version)";
    screen.replace(screen.find(banner), banner.size(), "*** Program Morva (Tavrel SPIN version)");
    EXPECT_EQ(screen, spin.out);
  }
}

// Every field has a fixed width and an unfit value turns into asterisks, so the files
// have the same length whatever the answers.
TEST(Builds, FileLengthsDoNotDependOnTheValues) {
  std::mt19937_64 random(20240607);
  const double magnitudes[] = {0.0,         1e-300, 1e-101, 1e-7,  0.5,   1.0,
                               9999.999995, 1e4,    1e99,   1e100, 1e200, 1.7e308};
  std::uniform_int_distribution<std::size_t> pick(0, std::size(magnitudes) - 1);
  std::uniform_int_distribution<int> atom(1, 94);
  std::uniform_real_distribution<double> angle(90.0, 180.0);
  for (int run = 0; run < 12; ++run) {
    const double aa = magnitudes[pick(random)] * (random() % 2 ? -1.0 : 1.0);
    const double ab = magnitudes[pick(random)] * (random() % 2 ? -1.0 : 1.0);
    double degrees = angle(random);
    if (degrees <= 90.0) degrees = 90.5;
    char input[200];
    std::snprintf(input, sizeof input, "%d\n%d\n%.17g\n%.17g\n%.17g\n", atom(random), atom(random),
                  aa, ab, degrees);
    SCOPED_TRACE(input);
    support::ScratchDir dir;
    const auto result = support::runProgram(dir.path(), {"morvas", input, {}, false});
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(fs::file_size(dir.path() / "morvas.out"), 627u);
    EXPECT_EQ(fs::file_size(dir.path() / "f01"), 696u);
  }
}

// f01 named through F01 to a FIFO that has a reader: the first record goes through, then
// the cut after it cannot be made on a pipe. The run says so with the system's own reason
// and ends with status 1; nothing after the first record reaches the reader.
TEST(Files, CutThatFailsAfterTheFirstRecordIsReported) {
  support::ScratchDir dir;
  const fs::path fifo = dir.path() / "table.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const auto result = support::runProgram(
      dir.path(), {"morvas", "6\n1\n1.54\n1.09\n109.47\n", {"F01=table.fifo"}, false});
  std::string through;
  char buffer[4096];
  for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;)
    through.append(buffer, static_cast<std::size_t>(n));
  close(reader);
  const fs::path ethane = fs::path(MORVA_SOURCE_DIR) / "tests/e2e/fixtures/ethane-spin";
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, readFile(ethane / "stdout") + "*ERR* IO-09 I/O failure: Illegal seek\r\n");
  EXPECT_EQ(through, readFile(ethane / "after/f01").substr(0, 42));
}

}  // namespace
