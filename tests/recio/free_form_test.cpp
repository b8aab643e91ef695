// Free-form reads over in-memory input: record cutting in both modes, and the value syntax.
#include "recio/free_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "recio/record_reader.h"

namespace recio {
namespace {

/// Hands out its chunks one per request, as a console delivers one line per read.
class ChunkSource final : public RecordSource {
 public:
  explicit ChunkSource(std::vector<std::string> chunks) : chunks_(std::move(chunks)) {}
  std::size_t request(char* buffer, std::size_t size) override {
    ++requests;
    if (next_ == chunks_.size()) return 0;
    std::string& chunk = chunks_[next_];
    const std::size_t n = std::min(size, chunk.size());
    std::memcpy(buffer, chunk.data(), n);
    chunk.erase(0, n);
    if (chunk.empty()) ++next_;
    return n;
  }
  int requests = 0;

 private:
  std::vector<std::string> chunks_;
  std::size_t next_ = 0;
};

struct Harness {
  Harness(std::vector<std::string> chunks, ReadingMode mode)
      : source(std::move(chunks)),
        reader(source, mode, record, sizeof record, buffer, sizeof buffer) {}
  ChunkSource source;
  char record[1024];
  char buffer[128];
  RecordReader reader;
};

std::vector<std::string> records(const std::string& input, ReadingMode mode) {
  Harness h({input}, mode);
  std::vector<std::string> out;
  while (h.reader.next()) out.emplace_back(h.reader.record());
  return out;
}

using Records = std::vector<std::string>;

TEST(StreamRecords, LineEndsCtrlZAndLastLine) {
  struct Case {
    std::string input;
    Records expected;
  };
  const Case cases[] = {
      {"6\r\n1\n", {"6", "1"}},
      {"a\rb\r\n", {"a\rb"}},    // a lone CR is an ordinary character
      {"a\r", {"a\r"}},          // even at the very end
      {"\n\n7", {"", "", "7"}},  // a last line without LF is still read
      {"5\x1a\n9\n", {"5"}},     // Ctrl-Z ends the record and stays unread
      {"\x1a"
       "5\n",
       {}},  // at the start of a record it is end of file
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(records(c.input, ReadingMode::kStream), c.expected);
  }
}

TEST(StreamRecords, LongLineKeepsItsFirst1024Characters) {
  const std::string line = std::string(1024, 'x') + "12345\n42\n";
  const Records got = records(line, ReadingMode::kStream);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], std::string(1024, 'x'));
  EXPECT_EQ(got[1], "42");
}

// The same requests on a console whose lines end with CR LF and on a terminal whose lines
// end with LF: on the terminal the first LF ends the record like CR LF, and the rest of
// that request is not used.
TEST(DeviceRecords, OneRequestIsOneRecord) {
  struct Case {
    std::vector<std::string> requests;
    Records crLfConsole;
    Records lfTerminal;
  };
  const Case cases[] = {
      {{"6\r\n", "1\r\n"}, {"6", "1"}, {"6", "1"}},
      {{"6\r\nlost\r\n"}, {"6"}, {"6"}},               // bytes after the line end are not used
      {{"a\nb\r\n"}, {"a\nb"}, {"a"}},                 // an LF inside a console line is ordinary
      {{"6\n"}, {"6"}, {"6"}},                         // LF alone as the last byte
      {{"6\n7\n", "8\n"}, {"6\n7", "8"}, {"6", "8"}},  // two lines pasted at once
      {{"6\n\n"}, {"6\n"}, {"6"}},
      {{"\n6\n", "7\n"}, {"\n6", "7"}, {"", "7"}},  // an empty line first
      {{"\r\n6\r\n", "7\r\n"}, {"", "7"}, {"", "7"}},
      {{"6\r"}, {"6"}, {"6"}},
      {{"a\rb\n"}, {"a\rb"}, {"a\rb"}},  // a lone CR is ordinary
      {{"6\n\x1a"}, {}, {"6"}},          // Ctrl-Z after the line end is not seen
      {{"12\x1a"
        "34\r\n",
        "5\r\n"},
       {},
       {}},  // Ctrl-Z within the line is end of file
      {{"7 \x1a\r\n"}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requests.front());
    for (const ReadingMode mode : {ReadingMode::kDevice, ReadingMode::kDeviceLf}) {
      Harness h(c.requests, mode);
      Records got;
      while (h.reader.next()) got.emplace_back(h.reader.record());
      EXPECT_EQ(got, mode == ReadingMode::kDevice ? c.crLfConsole : c.lfTerminal);
    }
  }
}

TEST(DeviceRecords, LineLongerThanTheRecordArrivesInPieces) {
  Harness h({std::string(1500, '1') + "\r\n"}, ReadingMode::kDevice);
  ASSERT_TRUE(h.reader.next());
  EXPECT_EQ(h.reader.record().size(), 1024u);
  ASSERT_TRUE(h.reader.next());
  EXPECT_EQ(h.reader.record(), std::string(476, '1'));
}

struct IntegerCase {
  std::string input;
  ErrorCode error;
  std::int32_t value;  // expected target afterwards; it starts at -7
};

TEST(FreeFormInteger, Table) {
  const IntegerCase cases[] = {
      {"6\n", ErrorCode::kNone, 6},
      {"\n  \t \n   94 and more\n", ErrorCode::kNone, 94},
      {"+007\n", ErrorCode::kNone, 7},
      {"2147483647\n", ErrorCode::kNone, 2147483647},
      {"-2147483648\n", ErrorCode::kNone, INT32_MIN},
      {"2147483648\n", ErrorCode::kIO37, -7},
      {"6.0\n", ErrorCode::kIO07, -7},
      {"6e0\n", ErrorCode::kIO07, -7},
      {"C\n", ErrorCode::kIO07, -7},
      {"Ti\n", ErrorCode::kIO11, -7},
      {"f\n", ErrorCode::kIO11, -7},
      {".t.\n", ErrorCode::kIO11, -7},
      {"'6'\n", ErrorCode::kIO11, -7},
      {"\"6\"\n", ErrorCode::kIO07, -7},
      {"(1.0, 2.0)\n", ErrorCode::kIO11, -7},
      {"(1.0\n, 2.0)\n", ErrorCode::kIO11, -7},  // may go on after the first part
      {"(1.0 2.0)\n", ErrorCode::kIO07, -7},
      {"(1.0, 2.0\n", ErrorCode::kIO07, -7},
      {")\n", ErrorCode::kIO07, -7},
      {",5\n", ErrorCode::kNone, -7},  // null value
      {"/\n", ErrorCode::kNone, -7},
      {"3*\n", ErrorCode::kNone, -7},
      {"3* 5\n", ErrorCode::kNone, -7},
      {"3*,5\n", ErrorCode::kNone, -7},
      {"3*5\n", ErrorCode::kNone, 5},
      {"3*\t5\n", ErrorCode::kIO07, -7},
      {"0*5\n", ErrorCode::kIO07, -7},
      {"-2*5\n", ErrorCode::kIO07, -7},
      {"*5\n", ErrorCode::kIO07, -7},
      {"5,6\n", ErrorCode::kNone, 5},
      {"5/\n", ErrorCode::kNone, 5},
      {"\x01\n", ErrorCode::kIO07, -7},
      {"", ErrorCode::kIO09, -7},
      {"\n\n   \n", ErrorCode::kIO09, -7},
  };
  for (const IntegerCase& c : cases) {
    SCOPED_TRACE(c.input);
    Harness h({c.input}, ReadingMode::kStream);
    std::int32_t target = -7;
    const ReadOutcome outcome = readFreeFormValue(h.reader, target);
    EXPECT_EQ(outcome.error, c.error);
    EXPECT_EQ(target, c.value);
    if (c.error == ErrorCode::kIO09) {
      EXPECT_EQ(outcome.argument, "end of file");
    }
  }
}

TEST(FreeFormReal, Table) {
  struct Case {
    std::string input;
    ErrorCode error;
    double value;  // the target starts at 99
  };
  const Case cases[] = {
      {"1.54\n", ErrorCode::kNone, 1.54},
      {"109.47 degrees\n", ErrorCode::kNone, 109.47},
      {"1,5\n", ErrorCode::kNone, 1.0},  // a decimal comma ends the value
      {"-0.529177D+01\n", ErrorCode::kNone, -5.29177},
      {"5.\n", ErrorCode::kNone, 5.0},
      {"-.5\n", ErrorCode::kNone, -0.5},
      {".\n", ErrorCode::kIO07, 99},
      {"-\n", ErrorCode::kIO07, 99},
      {"E5\n", ErrorCode::kIO07, 99},
      {"inf\n", ErrorCode::kIO07, 99},
      {"nan\n", ErrorCode::kIO07, 99},
      {"1e999\n", ErrorCode::kIO38, 99},
      {"(1,2)\n", ErrorCode::kIO11, 99},
      {"2*90.5\n", ErrorCode::kNone, 90.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Harness h({c.input}, ReadingMode::kStream);
    double target = 99;
    EXPECT_EQ(readFreeFormValue(h.reader, target).error, c.error);
    EXPECT_EQ(target, c.value);
  }
}

TEST(FreeFormReal, MinusZeroStaysNegative) {
  Harness h({"-0.0\n"}, ReadingMode::kStream);
  double target = 1;
  ASSERT_EQ(readFreeFormValue(h.reader, target).error, ErrorCode::kNone);
  EXPECT_EQ(target, 0.0);
  EXPECT_TRUE(std::signbit(target));
}

TEST(FreeForm, EachStatementStartsOnANewLine) {
  // Stream mode: the rest of a line is lost, and the read buffer carries over.
  Harness h({"6 7 8\n\n9\n"}, ReadingMode::kStream);
  std::int32_t a = 0, b = 0;
  EXPECT_EQ(readFreeFormValue(h.reader, a).error, ErrorCode::kNone);
  EXPECT_EQ(readFreeFormValue(h.reader, b).error, ErrorCode::kNone);
  EXPECT_EQ(a, 6);
  EXPECT_EQ(b, 9);
}

TEST(FreeForm, RecordEndsWhereItsOwnCharactersEnd) {
  // The second record is shorter than the first, whose "f" still lies in the buffer beyond
  // the lone point: the point alone is no number.
  Harness h({"6 f\n .\n"}, ReadingMode::kStream);
  std::int32_t a = 0;
  EXPECT_EQ(readFreeFormValue(h.reader, a).error, ErrorCode::kNone);
  EXPECT_EQ(a, 6);
  double b = 99;
  EXPECT_EQ(readFreeFormValue(h.reader, b).error, ErrorCode::kIO07);
  EXPECT_EQ(b, 99);
}

TEST(FreeForm, StreamModeReadsAValueBeforeCtrlZThenEndOfFile) {
  Harness h({"6\x1a\n7\n"}, ReadingMode::kStream);
  std::int32_t a = 0;
  EXPECT_EQ(readFreeFormValue(h.reader, a).error, ErrorCode::kNone);
  EXPECT_EQ(a, 6);
  EXPECT_EQ(readFreeFormValue(h.reader, a).error, ErrorCode::kIO09);
}

TEST(FreeForm, DeviceModeBlankLinesNeedNoNewPromptAndCtrlZIsEndOfFile) {
  Harness h({"\r\n", "  \t\r\n", "42\r\n", "5\x1a\r\n"}, ReadingMode::kDevice);
  std::int32_t a = 0;
  EXPECT_EQ(readFreeFormValue(h.reader, a).error, ErrorCode::kNone);
  EXPECT_EQ(a, 42);
  EXPECT_EQ(readFreeFormValue(h.reader, a).error, ErrorCode::kIO09);
  EXPECT_EQ(a, 42);
}

TEST(FreeForm, StreamModeReadsWholeBuffersAndNoMore) {
  Harness h({std::string(300, ' ') + "1\n"}, ReadingMode::kStream);
  std::int32_t a = 0;
  EXPECT_EQ(readFreeFormValue(h.reader, a).error, ErrorCode::kNone);
  EXPECT_EQ(h.source.requests, 3);  // 128 + 128 + 46 bytes
}

}  // namespace
}  // namespace recio
