// Names on Windows make the trip between UTF-8 and UTF-16 unchanged or not at all: a name the
// conversion would change (an unpaired surrogate, which NTFS allows, or bytes that are not
// UTF-8) is refused as naming nothing, never taken for the name it would be changed into.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

// A folder of its own under the current one, made fresh and left as the current folder for
// the test's duration.
class NamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t here[MAX_PATH];
    ASSERT_NE(GetCurrentDirectoryW(MAX_PATH, here), 0u);
    saved_ = here;
    folder_ = saved_ + L"\\morva-names-" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
    ASSERT_TRUE(SetCurrentDirectoryW(folder_.c_str()));
  }
  void TearDown() override {
    SetCurrentDirectoryW(saved_.c_str());
    removeTree(folder_);
  }

  static void removeTree(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = folder + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          removeTree(path);
        } else {
          DeleteFileW(path.c_str());
        }
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
  }

  // The names in a folder, as the system holds them.
  static std::vector<std::wstring> namesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      const std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
  }

  static void writeFile(const std::wstring& path, const char* content) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, content, static_cast<DWORD>(strlen(content)), &written, nullptr);
    CloseHandle(file);
  }

  static std::string readFile(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "(missing)";
    char buffer[256];
    DWORD count = 0;
    ReadFile(file, buffer, sizeof buffer, &count, nullptr);
    CloseHandle(file);
    return std::string(buffer, count);
  }

  // Everything the record layer does with a name, and what each step answered.
  static std::string resolve(const std::string& name) {
    std::string seen;
    const platform::PathInfo info = platform::inspectPath(name);
    seen += info.exists ? "exists" : "missing";
    seen += platform::absolutePath(name) ? ", absolute" : ", no absolute path";
    const platform::OpenResult opened = platform::openFile(name, platform::Access::ReadWrite);
    if (opened.error) {
      seen += ", open: " + platform::errorText(opened.error);
    } else {
      seen += ", opened";
      platform::closeFile(opened.handle);
    }
    return seen;
  }

  std::wstring saved_;
  std::wstring folder_;
};

TEST_F(NamesTest, BytesThatAreNotUtf8NameNothing) {
  // Each would become U+FFFD (or be dropped) on the way to the system: another name.
  const std::vector<std::string> names = {
      "bad\xff.txt",          // a byte that never occurs in UTF-8
      "bad\xc3.txt",          // a sequence cut short
      "bad\xc0\xae.txt",      // an overlong form of "."
      "bad\xed\xa0\x80.txt",  // a surrogate encoded on its own
      "bad\xf4\x90\x80\x80",  // beyond U+10FFFF
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(testing::PrintToString(name));
    EXPECT_EQ(resolve(name), "missing, no absolute path, open: No such file or directory");
  }
  EXPECT_TRUE(namesIn(folder_).empty());
}

TEST_F(NamesTest, UnpairedSurrogateInAVariableIsRefusedNotReplaced) {
  // The file a replaced name would reach holds something to lose.
  writeFile(folder_ + L"\\x\xFFFDy.txt", "old\r\n");
  struct Case {
    const wchar_t* value;
    const char* expected;
  };
  const Case cases[] = {
      {L"x\xD800y.txt", "missing, no absolute path, open: No such file or directory"},
      {L"x\xDC00y.txt", "missing, no absolute path, open: No such file or directory"},
      {L"x\xDC00\xD800y.txt", "missing, no absolute path, open: No such file or directory"},
      {L"x\xD800", "missing, no absolute path, open: No such file or directory"},
      // A pair is one character, and a good name.
      {L"x\xD83D\xDE00y.txt", "missing, absolute, opened"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    ASSERT_TRUE(SetEnvironmentVariableW(L"MORVA_NAME_TEST", c.value));
    // A value that cannot be converted is still a value: the default name must not be taken
    // in its place.
    const std::optional<std::string> value = platform::findEnvironment("morva_name_test");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(resolve(*value), c.expected);
  }
  SetEnvironmentVariableW(L"MORVA_NAME_TEST", nullptr);
  EXPECT_EQ(readFile(folder_ + L"\\x\xFFFDy.txt"), "old\r\n");
  std::vector<std::wstring> names = namesIn(folder_);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"x\xD83D\xDE00y.txt", L"x\xFFFDy.txt"}));
  EXPECT_EQ(readFile(folder_ + L"\\x\xD83D\xDE00y.txt"), "");
}

TEST_F(NamesTest, WorkingFolderWithUnpairedSurrogateIsRefused) {
  // The absolute path is held in UTF-8; in a folder that UTF-8 cannot name, the path would lead
  // to the folder of the replaced name, which here exists and holds a file to lose.
  const std::wstring replaced = folder_ + L"\\dir\xFFFD";
  ASSERT_TRUE(CreateDirectoryW(replaced.c_str(), nullptr));
  writeFile(replaced + L"\\f01", "old\r\n");
  // NTFS keeps such a name as given. Wine refuses it (as a name not found), so there the case
  // cannot arise and is not run.
  const std::wstring lone = folder_ + L"\\dir\xD800";
  CreateDirectoryW(lone.c_str(), nullptr);
  wchar_t current[MAX_PATH] = L"";
  if (!SetCurrentDirectoryW(lone.c_str()) || GetCurrentDirectoryW(MAX_PATH, current) == 0 ||
      current != lone) {
    GTEST_SKIP() << "this system makes no folder with an unpaired surrogate in its name";
  }
  const std::string seen = resolve("f01");
  SetCurrentDirectoryW(folder_.c_str());
  EXPECT_EQ(seen, "missing, no absolute path, open: No such file or directory");
  EXPECT_EQ(namesIn(replaced), std::vector<std::wstring>{L"f01"});
  EXPECT_EQ(readFile(replaced + L"\\f01"), "old\r\n");
}

}  // namespace
