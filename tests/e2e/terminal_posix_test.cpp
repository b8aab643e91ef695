// The programs at a real terminal: a pseudo-terminal stands in for the user's console.
#include <gtest/gtest.h>

#include "terminal.h"

namespace {

namespace fs = std::filesystem;
using e2e::Terminal;

const fs::path kEthane = fs::path(MORVA_SOURCE_DIR) / "tests/e2e/fixtures/ethane-spin/after";

TEST(Terminal, EachPromptIsShownBeforeItsAnswerIsTyped) {
  support::ScratchDir dir;
  Terminal terminal(dir.path(), "morvas");
  ASSERT_TRUE(terminal.waitFor("*** Program Morva (Tavrel SPIN version)\r"));
  const std::pair<const char*, const char*> dialogue[] = {
      {"of Central Atom A, Z = ? ", "6\r"},
      {"of Terminal Atom B, Z = ? ", "1\r"},
      {"A - A = ? ", "1.54\r"},
      {"A - B = ? ", "1.09\r"},
      {"A-A-B = ? ", "200\r"},  // rejected: the banner and the same question again
      {"*** Error *** A-A-B ( 90 deg.< Angle < 180 deg.)", ""},
      {"A-A-B = ? ", "109.47\r"},
  };
  for (const auto& [prompt, answer] : dialogue) {
    // Nothing is typed until the prompt is on the screen: a prompt held back in a buffer
    // would leave this waiting.
    ASSERT_TRUE(terminal.waitFor(prompt)) << "never shown: " << prompt << "\n" << terminal.screen();
    terminal.type(answer);
  }
  EXPECT_EQ(terminal.finish(), 0) << terminal.screen();
  EXPECT_EQ(support::readFile(dir.path() / "morvas.out"),
            support::readFile(kEthane / "morvas.out"));
  EXPECT_EQ(support::readFile(dir.path() / "f01"), support::readFile(kEthane / "f01"));
}

// In non-canonical mode one read can deliver several lines (text pasted at a prompt). The
// first LF, or CR LF, ends the answer and the rest of that read is not used; an empty first
// line is an empty record, after which the statement reads on without a new prompt.
TEST(Terminal, PastedLinesGiveTheFirstLineOnly) {
  struct Case {
    const char* name;
    std::vector<std::string> reads;  ///< typed at the first prompt, each read by itself
  };
  const Case cases[] = {
      {"two lines in one read", {"6\n7\n"}},
      {"a value and an empty line", {"6\n\n"}},
      {"two lines ended by CR LF", {"6\r\n7\r\n"}},
      {"an empty line first, then a value in the same read", {"\n7\n", "6\n"}},
      {"an empty CR LF line first", {"\r\n7\r\n", "6\r\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::ScratchDir dir;
    Terminal terminal(dir.path(), "morvas", e2e::LineEditing::kRaw);
    ASSERT_TRUE(terminal.waitFor("Central Atom A, Z = ? ")) << terminal.screen();
    for (const std::string& read : c.reads)
      ASSERT_TRUE(terminal.typeRead(read)) << terminal.screen();
    const std::pair<const char*, const char*> rest[] = {{"Terminal Atom B, Z = ? ", "1\n"},
                                                        {"A - A = ? ", "1.54\n"},
                                                        {"A - B = ? ", "1.09\n"},
                                                        {"A-A-B = ? ", "109.47\n"}};
    for (const auto& [prompt, answer] : rest) {
      ASSERT_TRUE(terminal.waitFor(prompt)) << terminal.screen();
      terminal.type(answer);
    }
    EXPECT_EQ(terminal.finish(), 0) << terminal.screen();
    EXPECT_EQ(
        terminal.screen().find("Central Atom A, Z = ? ", terminal.screen().find("Atom A") + 1),
        std::string::npos)
        << "asked again: " << terminal.screen();
    EXPECT_EQ(support::readFile(dir.path() / "morvas.out"),
              support::readFile(kEthane / "morvas.out"));
    EXPECT_EQ(support::readFile(dir.path() / "f01"), support::readFile(kEthane / "f01"));
  }
}

}  // namespace
