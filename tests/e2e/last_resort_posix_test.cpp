// The last-resort report of a processor fault the program cannot report in order: its whole
// layout, that it comes once, and that a stack overflow is told as one with and without
// the memory map. A test program provokes each fault under the record layer.
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace {

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The report, line by line: the fault and where it happened; "registers:" and the
// registers, four to a line, each name padded to four columns before its value; "stack
// from" and an address; then the stack's words, four to a line, each line led by the
// address of its first word, which follows on from the line before. Nothing else.
struct Report {
  std::uint64_t faultAddress = 0;
  std::uint64_t stackFrom = 0;
  std::size_t stackLines = 0;
};

Report expectLayout(const std::string& err, const std::string& fault) {
  constexpr int kDigits = 2 * sizeof(std::uintptr_t);
  const std::string word = "[0-9a-f]{" + std::to_string(kDigits) + "}";
  const std::regex heading("processor fault: " + fault + " at address 0x(" + word +
                           "), instruction at 0x" + word);
  const std::regex registerLine("(  [a-z][a-z0-9 ]{3}" + word + "){1,4}");
  const std::regex stackHeading("stack from 0x(" + word + "):");
  const std::regex stackLine("  (" + word + ") ((  " + word + ")|( " + word + "){1,4})");
  Report report;
  EXPECT_TRUE(err.ends_with("\n")) << err;
  const std::vector<std::string> all = lines(err);
  std::smatch match;
  std::size_t i = 0;
  if (i < all.size() && std::regex_match(all[i], match, heading)) {
    report.faultAddress = std::stoull(match[1], nullptr, 16);
    ++i;
  } else {
    ADD_FAILURE() << "heading: " << err;
  }
  EXPECT_TRUE(i < all.size() && all[i++] == "registers:") << err;
  std::size_t registerLines = 0;
  for (; i < all.size() && std::regex_match(all[i], registerLine); ++i) ++registerLines;
  EXPECT_GE(registerLines, 1u) << err;
  if (i < all.size() && std::regex_match(all[i], match, stackHeading)) {
    report.stackFrom = std::stoull(match[1], nullptr, 16);
    ++i;
  } else {
    ADD_FAILURE() << "stack heading: " << err;
  }
  std::uint64_t expected = report.stackFrom;
  for (; i < all.size(); ++i) {
    SCOPED_TRACE(all[i]);
    const std::regex fourWords("  (" + word + ")(  " + word + ")( " + word + "){3}");
    const bool last = i + 1 == all.size();
    if (!std::regex_match(all[i], match, last ? stackLine : fourWords)) {
      ADD_FAILURE() << "stack line " << report.stackLines << ": " << err;
      break;
    }
    EXPECT_EQ(std::stoull(match[1], nullptr, 16), expected);
    expected += 4 * sizeof(std::uintptr_t);
    ++report.stackLines;
  }
  EXPECT_GE(report.stackLines, 1u) << err;
  return report;
}

support::RunResult runFault(const support::ScratchDir& dir, const char* fault) {
  support::RunOptions options{"fault_program", "", {}, false, [] { alarm(60); }};
  options.arguments = {fault};
  return support::runProgram(dir.path(), options);
}

// Each fault that only the last resort can report: one report on standard error in the
// whole layout, no diagnostic line, status 255, and the record still in the
// file's buffer lost.
TEST(LastResortReport, OneReportInTheWholeLayout) {
  struct Case {
    const char* fault;
    const char* words;
  };
  const Case cases[] = {
      {"stack-overflow", "stack overflow"},
      {"floating-point-trap", "floating-point exception"},
      {"below-stack-pointer-without-map", "stack overflow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    support::ScratchDir dir;
    const support::RunResult result = runFault(dir, c.fault);
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(count(result.out, "*ERR*"), 0u) << result.out;
    EXPECT_EQ(count(result.err, "processor fault"), 1u) << result.err;
    expectLayout(result.err, c.words);
    EXPECT_EQ(support::readFile(dir.path() / "fault.out"), "first record\r\n");
  }
}

// The stack shown for an overflow is the program's own, read from the memory map: it starts
// at the stack's lowest page, just above the fault in the gap below it, and its words are
// there to read, so the report needs no second fault to end.
TEST(LastResortReport, StackOverflowShowsTheProgramsStack) {
  support::ScratchDir dir;
  const support::RunResult result = runFault(dir, "stack-overflow");
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(count(result.err, "while a fault was reported"), 0u) << result.err;
  const Report report = expectLayout(result.err, "stack overflow");
  EXPECT_EQ(report.stackFrom % 4096, 0u) << result.err;
  EXPECT_LT(report.faultAddress, report.stackFrom) << result.err;
  EXPECT_LE(report.stackFrom - report.faultAddress, 256u * 4096u) << result.err;
  EXPECT_EQ(report.stackLines, 8u) << result.err;
}

}  // namespace
