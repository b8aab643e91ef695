// Input far outside what a person types: lines of megabytes, a million blank lines, and random
// bytes. Every run ends normally or in exactly one diagnostic of the free-form reader.
#include <gtest/gtest.h>

#include <random>

#include "run_checks.h"

namespace e2e {
namespace {

using support::readFile;

// Input far beyond what a person types: a stream line keeps its first 1024 characters and
// blank lines are passed over however many there are.
TEST(HugeInput, LongLinesAndManyBlankLines) {
  const std::string tenMegabytes(10 << 20, ' ');
  struct Case {
    const char* name;
    std::string input;
    const char* code;  ///< nullptr for a normal end
  };
  const Case cases[] = {
      {"10 MB of blanks before the first answer", tenMegabytes + "99\n" + kEthaneAnswers, nullptr},
      {"a million blank lines before the first answer", std::string(1000000, '\n') + kEthaneAnswers,
       nullptr},
      {"a million CR LF lines before the angle",
       "6\n1\n1.54\n1.09\n" +
           [] {
             std::string s;
             for (int i = 0; i < 1000000; ++i) s += "\r\n";
             return s;
           }() +
           "109.47\n",
       nullptr},
      // Cut at 1024 characters: 1 followed by 1023 zeros, beyond every double.
      {"a 10 MB distance", "6\n1\n1" + std::string(10 << 20, '0') + "\n1.09\n109.47\n", "IO-38"},
      {"a 10 MB word", "6\n" + std::string(10 << 20, 'x') + "\n", "IO-07"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::ScratchDir dir;
    const support::RunResult result =
        support::runProgram(dir.path(), {"morvas", c.input, {}, false});
    EXPECT_EQ(result.err, "");
    if (c.code == nullptr) {
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.out, readFile(kEthane / "stdout"));
      expectEthaneFiles(dir.path());
    } else {
      EXPECT_EQ(result.status, 1);
      expectLastDiagnostic(result.out, c.code, "");
      EXPECT_EQ(readFile(dir.path() / "morvas.out"), "");
      EXPECT_EQ(readFile(dir.path() / "f01"), "");
    }
  }
}

// Random bytes, plain or drawn mostly from the characters of answers so that some runs go
// deep into the dialogue: every run ends normally or with exactly one diagnostic of the
// free-form reader, never by a signal, and a failed run leaves the reused files as they
// were.
TEST(RandomInput, EndsInAValueOrOneDiagnostic) {
  const std::string answerCharacters = "0123456789+-.eEdDtT,/*() \t\r\n\n\n\x1a'";
  const std::string oldCoordinates = "old coordinates\r\n";
  const std::string oldTable = "old table\r\n";
  for (unsigned seed = 1; seed <= 24; ++seed) {
    std::mt19937 random(seed);
    std::string input(1 + random() % 400, '\0');
    for (char& c : input) {
      c = seed % 3 == 0 ? static_cast<char>(random())
                        : answerCharacters[random() % answerCharacters.size()];
    }
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    support::ScratchDir dir;
    support::writeFile(dir.path() / "morvas.out", oldCoordinates);
    support::writeFile(dir.path() / "f01", oldTable);
    const support::RunResult result = support::runProgram(dir.path(), {"morvas", input, {}, false});
    EXPECT_EQ(result.err, "");
    ASSERT_TRUE(result.status == 0 || result.status == 1) << result.status;
    if (result.status == 0) {
      EXPECT_EQ(count(result.out, "*ERR*"), 0u);
      EXPECT_EQ(fs::file_size(dir.path() / "morvas.out"), 627u);
      EXPECT_EQ(fs::file_size(dir.path() / "f01"), 696u);
      continue;
    }
    const auto at = result.out.rfind("*ERR* ");
    ASSERT_NE(at, std::string::npos) << result.out;
    const std::string code = result.out.substr(at + 6, 5);
    EXPECT_TRUE(code == "IO-07" || code == "IO-09" || code == "IO-11" || code == "IO-37" ||
                code == "IO-38")
        << code;
    expectLastDiagnostic(result.out, code, "");
    EXPECT_EQ(readFile(dir.path() / "morvas.out"), oldCoordinates);
    EXPECT_EQ(readFile(dir.path() / "f01"), oldTable);
  }
}

}  // namespace
}  // namespace e2e
