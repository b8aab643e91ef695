// The reason texts of a stream's statuses, as the diagnostics show them, and the stream's failure
// paths reached through a stand-in for the platform's byte writes: a short write, no room at all,
// a failed cut, and a fault that lands in the middle of a write or a cut.
#include "recio/file_stream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/byte_write_stand_in.h"

namespace recio {
namespace {

// Every status has its own text; a system failure has the system's text, put into the
// caller's buffer, and no error has none.
TEST(StreamStatus, EveryStatusHasItsText) {
  struct Case {
    StreamStatus status;
    const char* text;
  };
  const Case cases[] = {
      {StreamStatus::kNoError, ""},
      {StreamStatus::kDiskFull, "disk full"},
      {StreamStatus::kInvalidRecord, "invalid record"},
      {StreamStatus::kOutOfMemory, "out of memory"},
      {StreamStatus::kBadOperation, "bad operation"},
      {StreamStatus::kEndOfFile, "end of file"},
      {StreamStatus::kRecordTruncated, "record truncated"},
  };
  int next = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(static_cast<int>(c.status), next++) << "the table follows the statuses in order";
    EXPECT_EQ(statusText(c.status), c.text);
  }
  EXPECT_EQ(static_cast<int>(StreamStatus::kSystemError), next) << "a status without a case";

  const platform::Error noSpace{ENOSPC};
  char buffer[128];
  const std::string_view text = statusText(StreamStatus::kSystemError, noSpace, buffer);
  EXPECT_EQ(text, platform::errorText(noSpace));
  EXPECT_FALSE(text.empty());
}

using support::ByteWriteStandIn;
using support::MemoryFile;

// The codes the stand-in fails with; what matters is that the system's own text for each reaches
// the report, whatever a system calls it.
const platform::Error kNoRoom{ENOSPC};
const platform::Error kCutRefused{EIO};
const platform::Error kNoPosition{ESPIPE};

const std::string kOld = "OLD CONTENT OF AN EARLIER RUN\r\nOLD LINE TWO\r\n";

struct Records {
  std::size_t bufferSize;  ///< 0: a device, written through
  std::vector<std::string> lines;
};

// The lines handed to a stream on the stand-in's file as the run writes a file it opened: each
// an ended record, the first followed by the cut, then the stream finished. Gives the reason
// the run would report, empty when none. `open`, when given, points at the stream meanwhile,
// for what a fault handler does with it.
std::string writeRecords(MemoryFile& file, const Records& records, FileStream** open = nullptr) {
  ByteWriteStandIn standIn(file);
  FileStream stream(ByteWriteStandIn::kHandle, true);
  if (open != nullptr) *open = &stream;
  if (records.bufferSize > 0 && !stream.allocateBuffer(records.bufferSize)) return "no buffer";
  stream.cutAfterFirstRecord();
  for (const std::string& line : records.lines) stream.putRecord(line.data(), line.size(), true);
  char buffer[256];
  return std::string(stream.finish(buffer));
}

// A write that stores fewer bytes than asked is a full disk; one that stores none fails with the
// system's reason. Either way the file never holds new bytes before old ones: the first record
// is cut after the part of it that was stored, and a first record that stored nothing leaves a
// reused file as it was. The bytes that could not be written are not written again.
TEST(FileStreamFailure, AWriteThatFallsShortKeepsWhatWasStored) {
  struct Case {
    const char* name;
    std::string old;
    std::uint64_t limit;
    Records records;
    std::string file;
    std::string reason;
  };
  const std::string noRoom = platform::errorText(kNoRoom);
  const Case cases[] = {
      {"room for all", kOld, 100, {64, {"    8", "C 1"}}, "    8\r\nC 1\r\n", ""},
      {"the first record short", kOld, 4, {64, {"    8", "C 1"}}, "    ", "disk full"},
      {"no room for the first record", kOld, 0, {64, {"    8", "C 1"}}, kOld, noRoom},
      {"no room, a new file", "", 0, {64, {"    8"}}, "", noRoom},
      // The second record waits in the buffer for the finish, which finds room for part of it.
      {"the last record short at the finish",
       kOld,
       10,
       {64, {"    8", "C 1 2"}},
       "    8\r\nC 1",
       "disk full"},
      // A buffer of 8 bytes is written out as it fills: the third record fills it, and the write
      // finds room for 5 of its 8 bytes.
      {"a full buffer short",
       "",
       12,
       {8, {"    8", "C 1 2", "C 3 4"}},
       "    8\r\nC 1 2",
       "disk full"},
      {"a device short, the rest dropped", "", 3, {0, {"    8", "C 1"}}, "   ", "disk full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFile file;
    file.bytes = c.old;
    file.limit = c.limit;
    file.noRoom = kNoRoom;
    EXPECT_EQ(writeRecords(file, c.records), c.reason);
    EXPECT_EQ(file.bytes, c.file);
  }
}

// A cut that fails is reported with the system's reason, after the record was written; the
// write's own failure, when it had one, is the one reported.
TEST(FileStreamFailure, AFailedCutIsReportedUnlessTheWriteFailedFirst) {
  struct Case {
    const char* name;
    std::uint64_t limit;
    std::string file;
    std::string reason;
    std::vector<std::string> requests;
  };
  const Case cases[] = {
      {"the record written",
       100,
       "    8\r\n" + kOld.substr(7),
       platform::errorText(kCutRefused),
       {"write 7", "cut 7"}},
      {"the record short", 4, "    " + kOld.substr(4), "disk full", {"write 4", "cut 4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFile file;
    file.bytes = kOld;
    file.limit = c.limit;
    file.cutFails = kCutRefused;
    EXPECT_EQ(writeRecords(file, {64, {"    8"}}), c.reason);
    EXPECT_EQ(file.bytes, c.file);
    EXPECT_EQ(file.requests, c.requests);
  }
}

// A fault that lands inside a write or a cut of a file the run opened: the fault handler settles
// the request and finishes the stream before the run ends, and what it leaves is what the file
// keeps. A reused file holds exactly the records handed over (or the part of the first that
// fitted), never a record twice, nor old content behind them, nor nothing; one that the write
// could not reach stays as it was. On a handle that cannot go back (a pipe) the bytes are not
// sent again. The stream reports what the request met, and nothing when it met nothing.
TEST(FileStreamFailure, AFaultInsideARequestLeavesExactlyWhatWasHandedOver) {
  struct Case {
    const char* name;
    const char* request;  ///< the request the fault lands in
    int nth;              ///< and which of them, from 1
    std::uint64_t limit;
    bool pipe;
    std::size_t bufferSize;
    std::string file;    ///< once the handler has settled the request
    std::string reason;  ///< that the handler's finish of the stream reports
  };
  const std::string noRoom = platform::errorText(kNoRoom);
  const Case cases[] = {
      {"the first record's write", "write", 1, 100, false, 64, "    8\r\n", ""},
      {"the first record's cut", "cut", 1, 100, false, 64, "    8\r\n", ""},
      {"the first record's write, short", "write", 1, 4, false, 64, "    ", "disk full"},
      {"the first record's cut, the write short", "cut", 1, 4, false, 64, "    ", "disk full"},
      {"the first record's write, no room", "write", 1, 0, false, 64, kOld, noRoom},
      // A buffer of 8 bytes: the second write is of the full buffer, after the cut.
      {"a later write of a full buffer", "write", 2, 100, false, 8, "    8\r\nC 1 2\r\nC", ""},
      {"the first record's write to a pipe", "write", 1, 100, true, 64, "    8\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFile file;
    file.bytes = c.pipe ? "" : kOld;
    file.limit = c.limit;
    file.noRoom = kNoRoom;
    if (c.pipe) file.noPosition = kNoPosition;
    FileStream* stream = nullptr;
    std::string settled;
    std::string reason;
    int seen = 0;
    file.inside = [&](const char* request) {
      if (std::string(request) != c.request || ++seen != c.nth) return;
      settleInterruptedRequest();
      char buffer[256];
      reason = stream->finish(buffer);
      settled = file.bytes;
    };
    writeRecords(file, {c.bufferSize, {"    8", "C 1 2", "C 3 4"}}, &stream);
    ASSERT_GE(seen, c.nth) << "no such request";
    EXPECT_EQ(settled, c.file);
    EXPECT_EQ(reason, c.reason);
  }
}

}  // namespace
}  // namespace recio
