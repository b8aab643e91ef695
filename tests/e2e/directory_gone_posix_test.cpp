// The working directory moved or removed while morvas waits for its last answer: the files follow
// their open connections, and records that went nowhere are reported, not taken for success.
#include <gtest/gtest.h>

#include "run_checks.h"
#include "terminal.h"

namespace e2e {
namespace {

using support::readFile;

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

}  // namespace
}  // namespace e2e
