// The programs on a full disk: a file-size limit and a file system with no room left. A write
// beyond them is a reported failure, never a death by signal, and each file holds a prefix of
// this run's records, never old content behind new.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>

#include "run_checks.h"

namespace e2e {
namespace {

using support::readFile;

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

}  // namespace
}  // namespace e2e
