// Formatted writes as a program sees them: the bytes on standard output and in files.
#include "recio/write.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "recio/layout.h"
#include "recio/open_unit.h"
#include "recio/program.h"
#include "recio/read.h"
#include "recio/statement.h"
#include "recio/unit.h"
#include "support/child_process.h"

namespace recio {
namespace {

using support::runProgramInChild;
using support::ScratchDir;

struct LayoutCase {
  const char* name;
  std::vector<FormatItem> layout;
  std::vector<Value> values;
  std::string expected;
};

TEST(WriteFormatted, RecordsOfEachItemKind) {
  const std::string wide(1024, 'w');
  const LayoutCase cases[] = {
      {"leading record end", {recordEnd(), literal("ab")}, {}, "\r\nab\r\n"},
      {"two record ends", {recordEnd(2), literal("x")}, {}, "\r\n\r\nx\r\n"},
      {"trailing record end", {literal("x"), recordEnd()}, {}, "x\r\n\r\n"},
      {"skip then literal", {skip(3), literal("ab")}, {}, "   ab\r\n"},
      {"skip at the end adds nothing", {literal("ab"), skip(3)}, {}, "ab\r\n"},
      {"no-advance keeps the line open",
       {recordEnd(), skip(3), literal("Z = ? "), noAdvance()},
       {},
       "\r\n   Z = ? "},
      {"fields",
       {integerField(3), skip(1), integerField(4), fixedField(10, 5), exponentField(20, 10)},
       {Value(6), Value(1), Value(0.77), Value(1.0)},
       "  6    1   0.77000    0.1000000000D+01\r\n"},
      {"repeat count on a field",
       {exponentField(20, 10, 3), integerField(5)},
       {Value(0.0), Value(-0.0), Value(2.5), Value(2)},
       "    0.0000000000D+00    0.0000000000D+00    0.2500000000D+01    2\r\n"},
      {"values run out: items up to the next field",
       {integerField(2), literal("|"), integerField(2), literal("!")},
       {Value(1)},
       " 1|\r\n"},
      {"no values: up to the first field",
       {literal("a"), integerField(3), literal("b")},
       {},
       "a\r\n"},
      {"reversion to the last top-level group",
       {integerField(2), groupBegin(), integerField(2), literal(";"), groupEnd()},
       {Value(1), Value(2), Value(3), Value(4)},
       " 1 2;\r\n 3;\r\n 4;\r\n"},
      {"reversion to the start without a group",
       {integerField(2)},
       {Value(1), Value(2)},
       " 1\r\n 2\r\n"},
      {"a full record", {literal(wide)}, {}, wide + "\r\n"},
      {"group repeat",
       {groupBegin(3), fixedField(4, 1), groupEnd()},
       {Value(1.0), Value(2.0), Value(3.0)},
       " 1.0 2.0 3.0\r\n"},
      {"items after a group",
       {groupBegin(2), integerField(2), groupEnd(), literal("|"), integerField(3)},
       {Value(1), Value(2), Value(3)},
       " 1 2|  3\r\n"},
      {"nested groups",
       {groupBegin(2), literal("<"), groupBegin(2), integerField(1), groupEnd(), literal(">"),
        groupEnd()},
       {Value(1), Value(2), Value(3), Value(4)},
       "<12><34>\r\n"},
      {"reversion to a top-level group that holds a group",
       {integerField(1), groupBegin(), literal("["), groupBegin(2), integerField(1), groupEnd(),
        literal("]"), groupEnd()},
       {Value(1), Value(2), Value(3), Value(4), Value(5)},
       "1[23]\r\n[45]\r\n"},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const auto run = runProgramInChild(dir.path(), "", [&] {
      writeFormatted(Layout(c.layout), std::span<const Value>(c.values));
      endProgram();
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, c.expected);
  }
}

TEST(WriteFormatted, NextWriteContinuesTheOpenLine) {
  ScratchDir dir;
  static constexpr FormatItem prompt[] = {recordEnd(), literal("Z = ? "), noAdvance()};
  static constexpr FormatItem text[] = {literal("next")};
  const auto run = runProgramInChild(dir.path(), "", [] {
    writeFormatted(prompt);
    writeFormatted(text);
    endProgram();
  });
  EXPECT_EQ(run.out, "\r\nZ = ? next\r\n");
}

TEST(WriteFormatted, FailuresAreReportedAfterEarlierOutput) {
  const std::string tooLong(1025, 'x');
  const LayoutCase cases[] = {
      {"IO-27 literal past the record length", {literal(tooLong)}, {}, "*ERR* IO-27 "},
      {"IO-27 field past the record length",
       {skip(1020), integerField(5)},
       {Value(1)},
       "*ERR* IO-27 "},
      {"IO-10 double for an integer field", {integerField(5)}, {Value(1.5)}, "*ERR* IO-10 "},
      {"IO-10 integer for a real field", {fixedField(5, 1)}, {Value(1)}, "*ERR* IO-10 "},
      {"FM-19 reversion without a field", {literal("a")}, {Value(1)}, "*ERR* FM-19 "},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    static constexpr FormatItem before[] = {literal("before")};
    const auto run = runProgramInChild(dir.path(), "", [&] {
      writeFormatted(before);
      writeFormatted(Layout(c.layout), std::span<const Value>(c.values));
    });
    EXPECT_EQ(run.status, 1);
    // The unfinished record is discarded; the diagnostic follows what went out before.
    EXPECT_EQ(run.out.rfind("before\r\n" + c.expected, 0), 0u) << run.out;
    EXPECT_EQ(run.out.substr(run.out.size() - 2), "\r\n");
  }
}

TEST(WriteFormatted, UnitNotConnectedIsAFailureNotACrash) {
  ScratchDir dir;
  static constexpr FormatItem line[] = {literal("x")};
  const auto run = runProgramInChild(dir.path(), "", [] { writeFormatted(42, line); });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "*ERR* IO-09 I/O failure: bad operation\r\n");
}

// A statement begun while another runs (a read, a write or an open inside a write's frame)
// is IO-02: the run ends there, after what went out before, and the inner statement does
// nothing.
TEST(Statement, StatementBegunInsideAnotherIsIO02) {
  struct Case {
    const char* name;
    void (*inner)();
  };
  static constexpr FormatItem line[] = {literal("inner")};
  const Case cases[] = {
      {"read",
       [] {
         std::int32_t z = 0;
         readInteger(z);
       }},
      {"write", [] { writeFormatted(line); }},
      {"open", [] { openUnit(7, "opened", "sequential", "unknown", "formatted"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    static constexpr FormatItem before[] = {literal("before")};
    const auto run = runProgramInChild(dir.path(), "5\n", [&] {
      writeFormatted(before);
      runStatement([&] {
        c.inner();
        std::abort();  // not reached: the inner statement unwinds the outer one
      });
      std::abort();
    });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "before\r\n*ERR* IO-02 I/O statement begun while another is in progress\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "opened"));
  }
}

TEST(WriteFormatted, DiagnosticGoesToStandardErrorOnceWhenStandardOutputIsGone) {
  ScratchDir dir;
  static constexpr FormatItem prompt[] = {literal("Z = ? "), noAdvance()};
  const auto run = runProgramInChild(dir.path(), "", [] {
    writeFormatted(prompt);  // waits in the console buffer
    close(1);
    std::int32_t z = 0;
    readInteger(z);  // end of input
  });
  EXPECT_EQ(run.status, 1);
  // The failed flush before the diagnostic is not reported again when the unit closes.
  EXPECT_EQ(run.err, "*ERR* IO-09 I/O failure: end of file\n");
}

}  // namespace
}  // namespace recio
