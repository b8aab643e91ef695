// Both programs, run as a user runs them: scripted answers in, screen bytes, files and
// exit status out, compared with the golden cases under fixtures/.
//
// A case directory holds: run (the program and set-up lines), input, stdout, status,
// after/ (every regular file the run must leave, byte for byte), and optionally before/
// (files placed first) and diagnostic (the code and the words its message must carry;
// stdout then holds what comes before the "*ERR*" line).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "support/child_process.h"

namespace {

namespace fs = std::filesystem;
using support::readFile;

const fs::path kFixtures = fs::path(MORVA_SOURCE_DIR) / "tests/e2e/fixtures";

struct Case {
  std::string name;
  fs::path dir;
};
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

std::vector<Case> allCases() {
  std::vector<Case> cases;
  for (const auto& entry : fs::directory_iterator(kFixtures)) {
    if (entry.is_directory()) cases.push_back({entry.path().filename().string(), entry.path()});
  }
  std::sort(cases.begin(), cases.end(), [](const Case& a, const Case& b) { return a.name < b.name; });
  return cases;
}

class GoldenCase : public testing::TestWithParam<Case> {};

// Checks the diagnostic line: "*ERR* ", the code, a blank, a message holding the
// expected words, CR LF, and nothing after it.
void expectDiagnostic(const std::string& tail, const std::string& expected) {
  const std::string code = expected.substr(0, 5);
  const std::string words = expected.size() > 6 ? expected.substr(6) : "";
  ASSERT_TRUE(tail.starts_with("*ERR* " + code + " ")) << tail;
  ASSERT_TRUE(tail.ends_with("\r\n")) << tail;
  const std::string message = tail.substr(12, tail.size() - 14);
  EXPECT_EQ(message.find('\n'), std::string::npos) << tail;
  EXPECT_NE(message.find(words), std::string::npos) << "message: " << message;
}

TEST_P(GoldenCase, MatchesByteForByte) {
  const fs::path dir = GetParam().dir;
  support::RunOptions options;
  options.input = readFile(dir / "input");
  std::istringstream run(readFile(dir / "run"));
  support::ScratchDir scratch;
  std::vector<fs::path> readOnly;
  if (fs::exists(dir / "before")) {
    for (const auto& entry : fs::directory_iterator(dir / "before")) {
      fs::copy_file(entry.path(), scratch.path() / entry.path().filename());
    }
  }
  for (std::string line; std::getline(run, line);) {
    const auto blank = line.find(' ');
    const std::string verb = line.substr(0, blank);
    const std::string operand = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (verb == "program") {
      options.program = operand;
    } else if (verb == "env") {
      options.environment.push_back(operand);
    } else if (verb == "mkdir") {
      fs::create_directory(scratch.path() / operand);
    } else if (verb == "readonly") {
      readOnly.push_back(scratch.path() / operand);
    } else if (verb == "unprivileged") {
      options.unprivileged = true;
    } else {
      FAIL() << "unknown set-up line: " << line;
    }
  }
  if (options.unprivileged && geteuid() == 0) {
    // Root may write any file; the read-only case must run as someone who may not.
    ASSERT_EQ(chown(scratch.path().c_str(), support::kNobody, support::kNobody), 0);
    for (const auto& entry : fs::directory_iterator(scratch.path())) {
      ASSERT_EQ(chown(entry.path().c_str(), support::kNobody, support::kNobody), 0);
    }
  }
  for (const auto& path : readOnly) {
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }

  const support::RunResult result = support::runProgram(scratch.path(), options);

  const std::string expectedOut = readFile(dir / "stdout");
  if (fs::exists(dir / "diagnostic")) {
    std::string expected = readFile(dir / "diagnostic");
    expected.erase(expected.find_last_not_of('\n') + 1);
    ASSERT_TRUE(result.out.starts_with(expectedOut)) << result.out;
    expectDiagnostic(result.out.substr(expectedOut.size()), expected);
  } else {
    EXPECT_EQ(result.out, expectedOut);
  }
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, std::stoi(readFile(dir / "status")));

  const auto files = support::regularFiles(scratch.path());
  // A run that must leave no file at all has no after/ (git keeps no empty directory).
  const auto expectedFiles = fs::exists(dir / "after")
                                 ? support::regularFiles(dir / "after")
                                 : std::map<std::string, std::string>{};
  for (const auto& [name, content] : expectedFiles) {
    const auto found = files.find(name);
    if (found == files.end()) {
      ADD_FAILURE() << name << " was not left behind";
    } else {
      EXPECT_EQ(found->second, content) << name;
    }
  }
  for (const auto& [name, content] : files) {
    EXPECT_TRUE(expectedFiles.contains(name)) << "unexpected file " << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GoldenCase, testing::ValuesIn(allCases()),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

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
  const double magnitudes[] = {0.0, 1e-300, 1e-101, 1e-7, 0.5, 1.0, 9999.999995, 1e4,
                               1e99, 1e100, 1e200, 1.7e308};
  std::uniform_int_distribution<std::size_t> pick(0, std::size(magnitudes) - 1);
  std::uniform_int_distribution<int> atom(1, 94);
  std::uniform_real_distribution<double> angle(90.0, 180.0);
  for (int run = 0; run < 12; ++run) {
    const double aa = magnitudes[pick(random)] * (random() % 2 ? -1.0 : 1.0);
    const double ab = magnitudes[pick(random)] * (random() % 2 ? -1.0 : 1.0);
    double degrees = angle(random);
    if (degrees <= 90.0) degrees = 90.5;
    char input[200];
    std::snprintf(input, sizeof input, "%d\n%d\n%.17g\n%.17g\n%.17g\n", atom(random),
                  atom(random), aa, ab, degrees);
    SCOPED_TRACE(input);
    support::ScratchDir dir;
    const auto result = support::runProgram(dir.path(), {"morvas", input, {}, false});
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(fs::file_size(dir.path() / "morvas.out"), 627u);
    EXPECT_EQ(fs::file_size(dir.path() / "f01"), 696u);
  }
}

}  // namespace
