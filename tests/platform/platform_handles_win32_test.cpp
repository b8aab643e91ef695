// The Windows standard handles: a value that names nothing is no handle at all, since a file
// opened later may be given that very value.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

TEST(StandardHandles, ValueThatNamesNothingIsNoHandle) {
  HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
  // A handle value freed again: what a process sees when its parent passed it a standard
  // handle that was closed or never inherited.
  HANDLE stale = CreateFileW(L"morva-stale-handle.tmp", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(stale, INVALID_HANDLE_VALUE);
  CloseHandle(stale);
  ASSERT_TRUE(SetStdHandle(STD_OUTPUT_HANDLE, stale));
  const platform::Handle taken = platform::stdHandle(platform::StdStream::Output);
  SetStdHandle(STD_OUTPUT_HANDLE, saved);
  EXPECT_EQ(taken, platform::kInvalidHandle);
  // An open handle is kept as it is.
  EXPECT_NE(platform::stdHandle(platform::StdStream::Output), platform::kInvalidHandle);
}

}  // namespace
