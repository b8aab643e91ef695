// The platform interface as every implementation must keep it. Only the standard library is used
// on the test side, so the same cases run natively, under Wine and under qemu-user.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/files.h"

namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
constexpr const char* kNullDevice = "NUL";
#else
constexpr const char* kNullDevice = "/dev/null";
#endif

using support::readFile;
using support::writeFile;

class PlatformFiles : public testing::Test {
 protected:
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(dir_ / "locked", fs::perms::owner_all, ignored);
  }
  std::string at(const std::string& name) const { return (dir_ / name).string(); }

  support::ScratchDir scratch_;
  fs::path dir_ = scratch_.path();
};

TEST_F(PlatformFiles, ReadWriteCreatesMissingFileAndKeepsExistingBytes) {
  auto created = platform::openFile(at("new"), platform::Access::ReadWrite);
  ASSERT_FALSE(created.error) << platform::errorText(created.error);
  EXPECT_FALSE(platform::closeFile(created.handle));
  EXPECT_TRUE(fs::exists(at("new")));
  EXPECT_EQ(fs::file_size(at("new")), 0u);

  writeFile(at("old"), "old content\r\n");
  auto reused = platform::openFile(at("old"), platform::Access::ReadWrite);
  ASSERT_FALSE(reused.error);
  EXPECT_FALSE(platform::closeFile(reused.handle));
  EXPECT_EQ(readFile(at("old")), "old content\r\n");
}

TEST_F(PlatformFiles, WritesRawBytesFromTheStartAndCutsThere) {
  writeFile(at("f"), std::string(100, 'x'));
  auto opened = platform::openFile(at("f"), platform::Access::ReadWrite);
  ASSERT_FALSE(opened.error);
  // Line ends and a lone LF or CR must reach the file untranslated.
  const std::string record = "a b\r\nc\nd\re\x1a\r\n";
  auto written = platform::writeBytes(opened.handle, record.data(), record.size());
  EXPECT_FALSE(written.error);
  EXPECT_EQ(written.count, record.size());
  EXPECT_FALSE(platform::truncateAt(opened.handle, record.size()));
  EXPECT_FALSE(platform::closeFile(opened.handle));
  EXPECT_EQ(readFile(at("f")), record);
}

TEST_F(PlatformFiles, WriteOfNothingSucceedsWhateverCameBefore) {
  auto opened = platform::openFile(at("f"), platform::Access::ReadWrite);
  ASSERT_FALSE(opened.error);
  errno = EIO;  // left over from some earlier call; an empty write must not take it up
  auto written = platform::writeBytes(opened.handle, "", 0);
  EXPECT_FALSE(written.error);
  EXPECT_EQ(written.count, 0u);
  EXPECT_FALSE(platform::closeFile(opened.handle));
  EXPECT_EQ(readFile(at("f")), "");
}

TEST_F(PlatformFiles, ReadsBackWhatIsThereThenEndOfData) {
  writeFile(at("in"), "12\r\n3.5\r\n");
  auto opened = platform::openFile(at("in"), platform::Access::ReadOnly);
  ASSERT_FALSE(opened.error);
  char buffer[64];
  auto first = platform::readBytes(opened.handle, buffer, sizeof buffer);
  EXPECT_FALSE(first.error);
  EXPECT_EQ(std::string(buffer, first.count), "12\r\n3.5\r\n");
  auto end = platform::readBytes(opened.handle, buffer, sizeof buffer);
  EXPECT_FALSE(end.error);
  EXPECT_EQ(end.count, 0u);
  EXPECT_FALSE(platform::closeFile(opened.handle));
}

TEST_F(PlatformFiles, ReadWriteConnectionIsExclusiveButLetsOthersRead) {
  auto first = platform::openFile(at("shared"), platform::Access::ReadWrite);
  ASSERT_FALSE(first.error);

  auto second = platform::openFile(at("shared"), platform::Access::ReadWrite);
  EXPECT_TRUE(second.error);
  EXPECT_EQ(platform::errorText(second.error), "Permission denied");

  auto reader = platform::openFile(at("shared"), platform::Access::ReadOnly);
  EXPECT_FALSE(reader.error) << platform::errorText(reader.error);
  if (!reader.error) {
    EXPECT_FALSE(platform::closeFile(reader.handle));
  }

  EXPECT_FALSE(platform::closeFile(first.handle));
  auto again = platform::openFile(at("shared"), platform::Access::ReadWrite);
  EXPECT_FALSE(again.error) << "the exclusion must end with the connection";
  if (!again.error) {
    EXPECT_FALSE(platform::closeFile(again.handle));
  }
}

TEST_F(PlatformFiles, OpenFailuresCarryTheFixedReasonTexts) {
  fs::create_directory(at("dir"));
  struct Case {
    std::string path;
    platform::Access access;
    const char* reason;
  };
  const Case cases[] = {
      {at("missing-dir") + "/f01", platform::Access::ReadWrite, "No such file or directory"},
      {at("missing"), platform::Access::ReadOnly, "No such file or directory"},
      {at("dir"), platform::Access::ReadWrite, "Permission denied"},
  };
  for (const Case& c : cases) {
    auto result = platform::openFile(c.path, c.access);
    EXPECT_TRUE(result.error) << c.path;
    EXPECT_EQ(platform::errorText(result.error), c.reason) << c.path;
    if (!result.error) platform::closeFile(result.handle);
  }
  EXPECT_FALSE(fs::exists(at("missing"))) << "a read-only open must not create the file";
}

TEST_F(PlatformFiles, InspectTellsKindAndWritePermission) {
  writeFile(at("plain"), "x");
  fs::create_directory(at("dir"));
  auto missing = platform::inspectPath(at("missing"));
  EXPECT_FALSE(missing.exists);
  auto plain = platform::inspectPath(at("plain"));
  EXPECT_TRUE(plain.exists);
  EXPECT_TRUE(plain.writable);
  EXPECT_FALSE(plain.isDirectory);
  EXPECT_FALSE(plain.isCharDevice);
  auto dir = platform::inspectPath(at("dir"));
  EXPECT_TRUE(dir.exists);
  EXPECT_TRUE(dir.isDirectory);
  auto device = platform::inspectPath(kNullDevice);
  EXPECT_TRUE(device.exists);
  EXPECT_TRUE(device.isCharDevice);
  EXPECT_FALSE(device.isDirectory);
}

TEST_F(PlatformFiles, ReadOnlyFileIsNotWritableAndRefusesReadWrite) {
  writeFile(at("locked"), "keep");
  fs::permissions(at("locked"),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  if (std::ofstream(at("locked"), std::ios::app)) {
    // Root ignores the missing write bit, and so does Wine run by root: it keeps the Windows
    // read-only attribute as that very bit.
    GTEST_SKIP() << "this account writes read-only files anyway (root, or Wine run by root)";
  }
  auto info = platform::inspectPath(at("locked"));
  EXPECT_TRUE(info.exists);
  EXPECT_FALSE(info.writable);
  auto result = platform::openFile(at("locked"), platform::Access::ReadWrite);
  EXPECT_EQ(platform::errorText(result.error), "Permission denied");
  auto reader = platform::openFile(at("locked"), platform::Access::ReadOnly);
  ASSERT_FALSE(reader.error);
  EXPECT_FALSE(platform::closeFile(reader.handle));
  EXPECT_EQ(readFile(at("locked")), "keep");
}

TEST_F(PlatformFiles, NullDeviceIsSharedAndSwallowsWrites) {
  auto first = platform::openFile(kNullDevice, platform::Access::ReadWrite);
  ASSERT_FALSE(first.error) << platform::errorText(first.error);
  auto second = platform::openFile(kNullDevice, platform::Access::ReadWrite);
  ASSERT_FALSE(second.error) << "devices are not held exclusively";
  EXPECT_TRUE(platform::isCharDevice(first.handle));
  EXPECT_FALSE(platform::isTerminal(first.handle));
  auto written = platform::writeBytes(second.handle, "abc\r\n", 5);
  EXPECT_FALSE(written.error);
  EXPECT_EQ(written.count, 5u);
  EXPECT_FALSE(platform::closeFile(second.handle));
  EXPECT_FALSE(platform::closeFile(first.handle));
}

TEST_F(PlatformFiles, SeekSetsThePositionAndCutsNothing) {
  auto opened = platform::openFile(at("f"), platform::Access::ReadWrite);
  ASSERT_FALSE(opened.error);
  EXPECT_EQ(platform::writeBytes(opened.handle, "abcdef", 6).count, 6u);
  EXPECT_FALSE(platform::seekTo(opened.handle, 2));
  EXPECT_EQ(platform::writeBytes(opened.handle, "XY", 2).count, 2u);
  EXPECT_FALSE(platform::closeFile(opened.handle));
  EXPECT_EQ(readFile(at("f")), "abXYef");
}

// A file written anew takes its name only when finished complete; until then, and when given up,
// the name keeps what it held (or stays free) and nothing is left beside it. An existing file is
// held as an overwrite holds it, so a writer that holds it already keeps it.
TEST_F(PlatformFiles, NewFileTakesItsNameOnlyWhenComplete) {
  const auto names = [&] {
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_))
      found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  };
  for (const bool existing : {true, false}) {
    for (const bool complete : {true, false}) {
      SCOPED_TRACE(testing::Message() << (existing ? "existing" : "missing") << ", "
                                      << (complete ? "complete" : "given up"));
      fs::remove(at("out"));
      if (existing) writeFile(at("out"), "earlier content, longer than the new\r\n");
      platform::NewFile file = platform::createNewFile(at("out"));
      ASSERT_FALSE(file.error) << platform::errorText(file.error);
      EXPECT_EQ(platform::writeBytes(file.handle, "new\r\n", 5).count, 5u);
      EXPECT_EQ(fs::exists(at("out")), existing) << "the name is taken before the end";
      EXPECT_FALSE(platform::finishNewFile(file, complete));
      if (complete) {
        EXPECT_EQ(readFile(at("out")), "new\r\n");
      } else if (existing) {
        EXPECT_EQ(readFile(at("out")), "earlier content, longer than the new\r\n");
      }
      EXPECT_EQ(names(), complete || existing ? std::vector<std::string>{"out"}
                                              : std::vector<std::string>{});
    }
  }
  auto holder = platform::openFile(at("out"), platform::Access::ReadWrite);
  ASSERT_FALSE(holder.error);
  platform::NewFile refused = platform::createNewFile(at("out"));
  EXPECT_EQ(platform::errorText(refused.error), "Permission denied");
  EXPECT_FALSE(platform::closeFile(holder.handle));
  EXPECT_EQ(names(), std::vector<std::string>{"out"});

  platform::NewFile device = platform::createNewFile(kNullDevice);
  ASSERT_FALSE(device.error) << platform::errorText(device.error);
  EXPECT_EQ(platform::writeBytes(device.handle, "abc", 3).count, 3u);
  EXPECT_FALSE(platform::finishNewFile(device, true));
}

TEST(PlatformPaths, AbsolutePathJoinsTheCurrentDirectoryWithinTheLimit) {
  auto path = platform::absolutePath("f01");
  ASSERT_TRUE(path);
  EXPECT_TRUE(fs::path(*path).is_absolute()) << *path;
  EXPECT_EQ(fs::path(*path), fs::current_path() / "f01");
  // A path past the old Windows limit of 260 characters is made absolute all the same.
  const std::string beyond260 = std::string(150, 'a') + "/" + std::string(150, 'b');
  auto longPath = platform::absolutePath(beyond260);
  ASSERT_TRUE(longPath);
  EXPECT_EQ(fs::path(*longPath), fs::current_path() / fs::path(beyond260));
  // Longer than any platform's path limit (32767 on Windows, 4096 on Linux).
  EXPECT_FALSE(platform::absolutePath(std::string(40000, 'a')));
}

TEST(PlatformEnvironment, LooksUpNamesWithLetterCaseIgnored) {
  const char* path = std::getenv("PATH");
  ASSERT_NE(path, nullptr);
  for (const char* name : {"PATH", "path", "pAtH"}) {
    auto value = platform::findEnvironment(name);
    ASSERT_TRUE(value) << name;
    EXPECT_EQ(*value, path) << name;
  }
  EXPECT_FALSE(platform::findEnvironment("MORVA_SURELY_UNSET_VARIABLE"));
  EXPECT_FALSE(platform::findEnvironment("PAT"));
}

}  // namespace
