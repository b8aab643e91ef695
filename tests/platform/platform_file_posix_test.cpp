// File connections against real file-system conditions: locks, directories, devices,
// permissions and resource limits.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "support/child_process.h"

namespace {

using platform::Access;
using platform::kInvalidHandle;
using support::readFile;
using support::runInChild;
using support::writeFile;

class FileTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  support::ScratchDir scratch_;
  std::string dir_ = scratch_.path().string();
};

TEST_F(FileTest, ReadWriteConnectionIsExclusiveWhileReadersAreLetIn) {
  const std::string name = path("f01");
  const auto first = platform::openFile(name, Access::ReadWrite);
  ASSERT_FALSE(first.error) << platform::errorText(first.error);
  EXPECT_TRUE(std::filesystem::exists(name));
  EXPECT_EQ(std::filesystem::file_size(name), 0u);

  const auto second = platform::openFile(name, Access::ReadWrite);
  EXPECT_EQ(second.handle, kInvalidHandle);
  EXPECT_EQ(platform::errorText(second.error), "Permission denied");

  const auto fromOtherProcess = runInChild([&] {
    const auto result = platform::openFile(name, Access::ReadWrite);
    return result.error ? platform::errorText(result.error) : std::string("opened");
  });
  EXPECT_EQ(fromOtherProcess.report, "Permission denied");

  const auto reader = platform::openFile(name, Access::ReadOnly);
  EXPECT_FALSE(reader.error) << platform::errorText(reader.error);

  // Releasing the writer lets the next one in; a reader held meanwhile does not block it.
  EXPECT_FALSE(platform::closeFile(first.handle));
  const auto again = platform::openFile(name, Access::ReadWrite);
  EXPECT_FALSE(again.error) << platform::errorText(again.error);
  EXPECT_FALSE(platform::closeFile(again.handle));
  EXPECT_FALSE(platform::closeFile(reader.handle));
}

TEST_F(FileTest, ReusedFileKeepsItsContentUntilCutAfterTheBytesWritten) {
  const std::string name = path("morva.out");
  writeFile(name, "old content, longer than the new\r\n");
  const auto file = platform::openFile(name, Access::ReadWrite);
  ASSERT_FALSE(file.error);
  EXPECT_EQ(readFile(name), "old content, longer than the new\r\n");

  const auto written = platform::writeBytes(file.handle, "8\r\n", 3);
  EXPECT_EQ(written.count, 3u);
  EXPECT_FALSE(written.error);
  ASSERT_FALSE(platform::truncateAt(file.handle, 3));
  EXPECT_EQ(readFile(name), "8\r\n");

  // Later writes continue at the cut, leaving no hole or stale byte.
  EXPECT_EQ(platform::writeBytes(file.handle, "x\r\n", 3).count, 3u);
  EXPECT_EQ(readFile(name), "8\r\nx\r\n");
  EXPECT_FALSE(platform::closeFile(file.handle));
}

TEST_F(FileTest, FailedOpensNameTheirCause) {
  std::filesystem::create_directory(path("sub"));
  writeFile(path("plain"), "x");
  std::filesystem::create_symlink("loop", path("loop"));
  const struct Case {
    std::string name;
    Access access;
    std::string reason;
  } cases[] = {
      {path("sub"), Access::ReadWrite, "Permission denied"},
      {path("sub"), Access::ReadOnly, "Permission denied"},
      {path("missing/f01"), Access::ReadWrite, "No such file or directory"},
      {path("missing.txt"), Access::ReadOnly, "No such file or directory"},
      {path("plain/f01"), Access::ReadWrite, "No such file or directory"},
      {path(std::string(300, 'n')), Access::ReadWrite, "No such file or directory"},
      {"", Access::ReadWrite, "No such file or directory"},
      {path("loop"), Access::ReadWrite, platform::errorText(platform::Error{ELOOP})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 80));
    const auto result = platform::openFile(c.name, c.access);
    EXPECT_EQ(result.handle, kInvalidHandle);
    EXPECT_EQ(platform::errorText(result.error), c.reason);
  }
  EXPECT_FALSE(std::filesystem::exists(path("missing")));
  // An error the program has no fixed words for keeps the system's own.
  EXPECT_EQ(platform::errorText(platform::Error{ELOOP}), std::strerror(ELOOP));
}

// Every cause the program can meet has the same words on every system, also on the report path,
// which has no buffer for a system text when memory is gone: a read-only file system is named as
// such, and an exhausted quota is a full disk to the user.
TEST(ErrorText, EachNamedCauseHasItsFixedWords) {
  const struct Case {
    int code;
    std::string text;
  } cases[] = {
      {ENOENT, "No such file or directory"},
      {ENOTDIR, "No such file or directory"},
      {ENAMETOOLONG, "No such file or directory"},
      {EACCES, "Permission denied"},
      {EPERM, "Permission denied"},
      {EBUSY, "Permission denied"},
      {EMFILE, "Too many open files"},
      {ENFILE, "Too many open files"},
      {EROFS, "Read-only file system"},
      {ENOSPC, "No space left on device"},
      {EDQUOT, "No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::strerror(c.code));
    EXPECT_EQ(platform::errorText(platform::Error{c.code}), c.text);
    EXPECT_EQ(platform::errorText(platform::Error{c.code}, std::span<char>()), c.text);
  }
}

TEST_F(FileTest, InspectPathTellsKindAndPermission) {
  std::filesystem::create_directory(path("sub"));
  writeFile(path("plain"), "x");
  const auto missing = platform::inspectPath(path("missing"));
  EXPECT_FALSE(missing.exists);
  const auto directory = platform::inspectPath(path("sub"));
  EXPECT_TRUE(directory.exists && directory.isDirectory && !directory.isCharDevice);
  const auto plain = platform::inspectPath(path("plain"));
  EXPECT_TRUE(plain.exists && plain.writable && !plain.isDirectory && !plain.isCharDevice);
  const auto null = platform::inspectPath("/dev/null");
  EXPECT_TRUE(null.exists && null.isCharDevice && null.writable);
}

TEST_F(FileTest, CharacterDevicesAreShared) {
  const auto first = platform::openFile("/dev/null", Access::ReadWrite);
  const auto second = platform::openFile("/dev/null", Access::ReadWrite);
  ASSERT_FALSE(first.error) << platform::errorText(first.error);
  ASSERT_FALSE(second.error) << platform::errorText(second.error);
  EXPECT_TRUE(platform::isCharDevice(first.handle));
  EXPECT_FALSE(platform::isTerminal(first.handle));
  EXPECT_EQ(platform::writeBytes(second.handle, "abc", 3).count, 3u);
  platform::closeFile(first.handle);
  platform::closeFile(second.handle);
}

TEST_F(FileTest, FullDeviceReportsNoSpace) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  const auto device = platform::openFile("/dev/full", Access::ReadWrite);
  ASSERT_FALSE(device.error);
  const auto written = platform::writeBytes(device.handle, "8\r\n", 3);
  EXPECT_EQ(written.count, 0u);
  EXPECT_EQ(platform::errorText(written.error), "No space left on device");
  platform::closeFile(device.handle);
}

TEST_F(FileTest, ReadOnlyFileForAnOrdinaryUser) {
  const std::string name = path("f01");
  writeFile(name, "kept");
  chmod(name.c_str(), 0444);
  chmod(dir_.c_str(), 0755);  // searchable but not writable by others
  const auto outcome = runInChild([&]() -> std::string {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return "no ordinary user";
    std::string report;
    report += platform::inspectPath(name).writable ? "writable" : "read-only";
    const auto readWrite = platform::openFile(name, Access::ReadWrite);
    report += "; " + (readWrite.error ? platform::errorText(readWrite.error) : "opened");
    const auto readOnly = platform::openFile(name, Access::ReadOnly);
    report += readOnly.error ? "; " + platform::errorText(readOnly.error) : "; opened";
    report += platform::writeBytes(readOnly.handle, "x", 1).error ? "; write refused" : "; written";
    const auto create = platform::openFile(path("new"), Access::ReadWrite);
    report += "; " + (create.error ? platform::errorText(create.error) : "created");
    return report;
  });
  if (outcome.report == "no ordinary user") GTEST_SKIP() << "cannot drop privileges";
  if (geteuid() != 0 && outcome.report.rfind("writable", 0) == 0)
    GTEST_SKIP() << "file system ignores modes";
  EXPECT_EQ(outcome.report,
            "read-only; Permission denied; opened; write refused; Permission denied");
  EXPECT_EQ(readFile(name), "kept");
}

TEST_F(FileTest, CutBeyondTheLargestFileOffsetIsFileTooLarge) {
  // A handle open for reading only, so that no cut can succeed and leave a vast file.
  const std::string name = path("f01");
  writeFile(name, "kept");
  const auto opened = platform::openFile(name, Access::ReadOnly);
  ASSERT_FALSE(opened.error);
  constexpr std::uint64_t kLargestOffset = (std::uint64_t{1} << 63) - 1;
  EXPECT_EQ(platform::errorText(platform::truncateAt(opened.handle, kLargestOffset + 1)),
            "File too large");
  // The largest offset itself passes the guard; the system refuses it for its own reason.
  const platform::Error atLargest = platform::truncateAt(opened.handle, kLargestOffset);
  EXPECT_TRUE(atLargest);
  EXPECT_NE(platform::errorText(atLargest), "File too large");
  platform::closeFile(opened.handle);
  EXPECT_EQ(readFile(name), "kept");
}

TEST_F(FileTest, RunningOutOfDescriptorsIsTooManyOpenFiles) {
  const std::string name = path("f01");
  writeFile(name, "");
  const auto outcome = runInChild([&]() -> std::string {
    const rlimit low{16, 16};
    if (setrlimit(RLIMIT_NOFILE, &low) != 0) return "no limit";
    for (int i = 0; i < 32; ++i) {
      const auto result = platform::openFile(name, Access::ReadOnly);
      if (result.error) return platform::errorText(result.error);
    }
    return "never refused";
  });
  EXPECT_EQ(outcome.report, "Too many open files");
}

}  // namespace
