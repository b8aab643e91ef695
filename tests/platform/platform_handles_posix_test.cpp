// The standard handles and the byte reads and writes over pipes: raw bytes both ways, the end
// of data, and a broken pipe that fails the write instead of ending the process.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "support/child_process.h"

namespace {

using platform::kInvalidHandle;
using support::runInChild;

TEST(HandlesTest, StandardHandlesFollowOpenDescriptors) {
  const auto outcome = runInChild([] {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    close(1);
    auto show = [](platform::StdStream stream) {
      return std::to_string(platform::stdHandle(stream));
    };
    return show(platform::StdStream::Input) + " " + show(platform::StdStream::Output) + " " +
           show(platform::StdStream::Error);
  });
  EXPECT_EQ(outcome.report, "0 " + std::to_string(kInvalidHandle) + " 2");
}

TEST(HandlesTest, PipeCarriesRawBytesAndEndsWithZeroCount) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::string sent = "1,\r\n2\n\r";
  EXPECT_EQ(platform::writeBytes(ends[1], sent.data(), sent.size()).count, sent.size());
  close(ends[1]);
  char buffer[64];
  const auto first = platform::readBytes(ends[0], buffer, sizeof buffer);
  EXPECT_FALSE(first.error);
  EXPECT_EQ(std::string(buffer, first.count), sent);
  const auto end = platform::readBytes(ends[0], buffer, sizeof buffer);
  EXPECT_EQ(end.count, 0u);
  EXPECT_FALSE(end.error);
  EXPECT_FALSE(platform::isCharDevice(ends[0]));
  close(ends[0]);
}

TEST(HandlesTest, WriteToPipeWithoutReaderFailsInsteadOfEndingTheProcess) {
  // A write in this process first: a child made by fork must not rely on its check.
  int earlier[2];
  ASSERT_EQ(pipe(earlier), 0);
  EXPECT_EQ(platform::writeBytes(earlier[1], "x", 1).count, 1u);
  close(earlier[0]);
  close(earlier[1]);
  const auto outcome = runInChild([] {
    signal(SIGPIPE, SIG_DFL);  // as a freshly started program has it
    int ends[2];
    if (pipe(ends) != 0) return std::string("no pipe");
    close(ends[0]);
    const auto written = platform::writeBytes(ends[1], "x", 1);
    return std::string(platform::isBrokenPipe(written.error) ? "broken pipe" : "other") +
           (written.count == 0 ? "" : " with count");
  });
  EXPECT_EQ(outcome.signal, 0);
  EXPECT_EQ(outcome.report, "broken pipe");
}

}  // namespace
