// Open requests, the first-record cut, environment names, and closing at the end.
#include "recio/open_unit.h"
#include "recio/unit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "recio/layout.h"
#include "recio/program.h"
#include "recio/read.h"
#include "recio/write.h"
#include "support/child_process.h"

namespace recio {
namespace {

using support::readFile;
using support::runProgramInChild;
using support::ScratchDir;
using support::writeFile;

constexpr FormatItem kLine[] = {literal("line")};

void openBoth() {
  openUnit(7, "coords.out", "sequential", "unknown", "formatted");
  openUnit(8, "f01", "sequential", "unknown", "formatted");
}

TEST(OpenUnit, KeywordsAndUnitNumbers) {
  struct Case {
    std::int32_t number;
    const char* access;
    const char* status;
    const char* form;
    int exitStatus;
    std::string out;
  };
  const Case cases[] = {
      {7, "  SEQUENTIAL ", "Unknown", "formatted", 0, ""},
      {0, "sequential", "unknown", "formatted", 0, ""},
      {999, "sequential", "unknown", "formatted", 0, ""},
      {1000, "sequential", "unknown", "formatted", 1, "*ERR* IO-24 unit number above 999\r\n"},
      {-1, "sequential", "unknown", "formatted", 1, "*ERR* IO-26 negative unit number\r\n"},
      {7, "sequential", "unkown", "formatted", 1,
       "*ERR* IO-28 unknown value for STATUS in open request\r\n"},
      {7, "sequentia", "unknown", "formatted", 1,
       "*ERR* IO-28 unknown value for ACCESS in open request\r\n"},
      {7, "sequential", "unknown", "binary", 1,
       "*ERR* IO-28 unknown value for FORM in open request\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    ScratchDir dir;
    const auto run = runProgramInChild(dir.path(), "", [&] {
      openUnit(c.number, "file", c.access, c.status, c.form);
      endProgram();
    });
    EXPECT_EQ(run.status, c.exitStatus);
    EXPECT_EQ(run.out, c.out);
    // A failed keyword or number creates nothing.
    EXPECT_EQ(std::filesystem::exists(dir.path() / "file"), c.exitStatus == 0);
  }
}

TEST(OpenUnit, ReusedFileIsCutAfterTheFirstRecordAndWrittenOutAtTheEnd) {
  ScratchDir dir;
  writeFile(dir.path() / "coords.out", std::string(5000, 'o'));
  const auto run = runProgramInChild(dir.path(), "", [] {
    openBoth();
    writeFormatted(7, kLine, {});
    // The cut happens at the first record; later ones wait in the buffer.
    if (std::filesystem::file_size("coords.out") != 6) std::abort();
    writeFormatted(7, kLine, {});
    if (std::filesystem::file_size("coords.out") != 6) std::abort();
    endProgram();
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(readFile(dir.path() / "coords.out"), "line\r\nline\r\n");
  EXPECT_EQ(readFile(dir.path() / "f01"), "");
}

TEST(OpenUnit, FailureInTheDialogueLeavesFilesAsTheyWere) {
  ScratchDir dir;
  writeFile(dir.path() / "coords.out", "old content\r\n");
  const auto run = runProgramInChild(dir.path(), "", [] {
    openBoth();
    std::int32_t z = 0;
    readInteger(z);
  });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "*ERR* IO-09 I/O failure: end of file\r\n");
  EXPECT_EQ(readFile(dir.path() / "coords.out"), "old content\r\n");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "f01"));
  EXPECT_EQ(readFile(dir.path() / "f01"), "");
}

TEST(OpenUnit, NameIsTrimmedAndMayComeFromTheEnvironment) {
  ScratchDir dir;
  const auto run = runProgramInChild(dir.path(), "", [] {
    setenv("F01", "elsewhere.txt", 1);
    openUnit(7, "  coords.out  ", "sequential", "unknown", "formatted");
    openUnit(8, "f01", "sequential", "unknown", "formatted");
    writeFormatted(7, kLine, {});
    writeFormatted(8, kLine, {});
    endProgram();
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(readFile(dir.path() / "coords.out"), "line\r\n");
  EXPECT_EQ(readFile(dir.path() / "elsewhere.txt"), "line\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "f01"));
}

TEST(OpenUnit, OpenFailuresEndTheRunWithTheirReason) {
  struct Case {
    const char* name;
    std::string (*prepare)(const std::filesystem::path&);  // returns the f01 name to use
    std::string out;
  };
  const Case cases[] = {
      {"a directory",
       [](const std::filesystem::path& d) {
         std::filesystem::create_directory(d / "sub");
         return std::string("sub");
       },
       "*ERR* IO-09 I/O failure: Permission denied\r\n"},
      {"a missing directory part",
       [](const std::filesystem::path&) { return std::string("no/such/f01"); },
       "*ERR* IO-09 I/O failure: No such file or directory\r\n"},
      {"the same file as unit 7",
       [](const std::filesystem::path&) { return std::string("./coords.out"); },
       "*ERR* IO-09 I/O failure: Permission denied\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string name = c.prepare(dir.path());
    const auto run = runProgramInChild(dir.path(), "", [&] {
      openUnit(7, "coords.out", "sequential", "unknown", "formatted");
      openUnit(8, name, "sequential", "unknown", "formatted");
      endProgram();
    });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(readFile(dir.path() / "coords.out"), "");  // unit 7 was created before
  }
}

TEST(OpenUnit, DevicesGetEachRecordAtOnceAndAreNeverCut) {
  ScratchDir dir;
  const auto run = runProgramInChild(dir.path(), "", [] {
    setenv("f01", "/dev/null", 1);
    openBoth();
    writeFormatted(8, kLine, {});
    endProgram();
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
}

TEST(OpenUnit, FullDeviceIsReportedAtTheRecordThatFails) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ScratchDir dir;
  const auto run = runProgramInChild(dir.path(), "", [] {
    setenv("F01", "/dev/full", 1);
    openBoth();
    writeFormatted(7, kLine, {});
    writeFormatted(8, kLine, {});
    std::abort();  // not reached
  });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "*ERR* IO-09 I/O failure: No space left on device\r\n");
  EXPECT_EQ(readFile(dir.path() / "coords.out"), "line\r\n");  // handed over before: kept
}

TEST(OpenUnit, ReadOnlyFileRefusesTheFirstWrite) {
  ScratchDir dir;
  writeFile(dir.path() / "f01", "keep me\r\n");
  chmod((dir.path() / "f01").c_str(), 0444);
  chmod(dir.path().c_str(), 0777);
  const auto run = runProgramInChild(dir.path(), "", [] {
    // Root may write anything: run as an ordinary user where possible.
    if (geteuid() == 0 && setuid(65534) != 0) std::abort();
    openBoth();
    writeFormatted(7, kLine, {});
    writeFormatted(8, kLine, {});
    std::abort();
  });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "*ERR* IO-30 write on a unit that may only be read\r\n");
  EXPECT_EQ(readFile(dir.path() / "coords.out"), "line\r\n");
  EXPECT_EQ(readFile(dir.path() / "f01"), "keep me\r\n");
}

// A unit that was never opened is refused as a bad operation, whatever file its name would
// reach: even a read-only one, which an opened unit refuses as a write on a unit that may
// only be read. The file is not touched.
TEST(OpenUnit, UnitNeverOpenedIsABadOperationWhateverItsNameReaches) {
  ScratchDir dir;
  writeFile(dir.path() / "table", "keep me\r\n");
  chmod((dir.path() / "table").c_str(), 0444);
  chmod(dir.path().c_str(), 0777);
  const auto run = runProgramInChild(dir.path(), "", [] {
    if (geteuid() == 0 && setuid(65534) != 0) std::abort();
    Unit& unit = newUnit(8);
    resolveName(unit, "table");  // read-only: the unit may only be read, once it is opened
    writeFormatted(8, kLine, {});
    std::abort();
  });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "*ERR* IO-09 I/O failure: bad operation\r\n");
  EXPECT_EQ(readFile(dir.path() / "table"), "keep me\r\n");
}

TEST(ConsoleUnits, EnvironmentNamesFilesForConsoleInputAndOutput) {
  ScratchDir dir;
  writeFile(dir.path() / "answers", "42\n");
  const auto run = runProgramInChild(dir.path(), "13\n", [] {
    setenv("-2", "answers", 1);
    setenv("-3", "console.txt", 1);
    std::int32_t z = 0;
    readInteger(z);
    static constexpr FormatItem shown[] = {literal("Z="), integerField(3)};
    writeFormatted(shown, std::initializer_list<Value>{Value(z)});
    endProgram();
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(readFile(dir.path() / "console.txt"), "Z= 42\r\n");
}

TEST(ConsoleUnits, RedirectedOutputIsBufferedUntilTheEnd) {
  // 128 bytes at a time: a failure later still finds every earlier byte in order.
  ScratchDir dir;
  const auto run = runProgramInChild(dir.path(), "x\n", [] {
    static constexpr FormatItem prompt[] = {recordEnd(), literal("Z = ? "), noAdvance()};
    writeFormatted(prompt);
    std::int32_t z = 0;
    readInteger(z);
  });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "\r\nZ = ? *ERR* IO-07 syntax error in free-form input\r\n");
}

}  // namespace
}  // namespace recio
