// The reason texts of a stream's statuses, as the diagnostics show them.
#include "recio/file_stream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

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

}  // namespace
}  // namespace recio
