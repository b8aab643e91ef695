// The Windows standard handles: a value that names nothing is no handle at all, since a file
// opened later may be given that very value.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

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

TEST(StandardHandles, LastResortMessageNeverLandsInAFileHoldingAStaleValue) {
  // A run with no standard handle at all, where the message box is not seen (a service, a
  // session without a desktop, Wine without a display): the text has nowhere to go, and the
  // value standard error started with now names one of the program's own files.
  HANDLE saved = GetStdHandle(STD_ERROR_HANDLE);
  HANDLE stale = CreateFileW(L"morva-stale-error.tmp", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(stale, INVALID_HANDLE_VALUE);
  CloseHandle(stale);
  ASSERT_TRUE(SetStdHandle(STD_ERROR_HANDLE, stale));
  HANDLE file = CreateFileW(L"morva-stale-file.tmp", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  const bool reused = file == stale;
  if (reused) platform::showLastResortMessage("*ERR* IO-09 end of file\n");
  LARGE_INTEGER size{};
  GetFileSizeEx(file, &size);
  SetStdHandle(STD_ERROR_HANDLE, saved);
  CloseHandle(file);
  // The system hands out the value just freed: the state the run is in.
  ASSERT_TRUE(reused);
  EXPECT_EQ(size.QuadPart, 0);
}

TEST(PipeInput, EmptyNonBlockingPipeIsNoEndOfInput) {
  // A parent may hand over its pipe in non-blocking mode, where a read of the empty pipe
  // answers ERROR_NO_DATA at once. The answers come later; only the writer's going ends them.
  HANDLE reader = nullptr;
  HANDLE writer = nullptr;
  ASSERT_TRUE(CreatePipe(&reader, &writer, nullptr, 0));
  DWORD mode = PIPE_READMODE_BYTE | PIPE_NOWAIT;
  ASSERT_TRUE(SetNamedPipeHandleState(reader, &mode, nullptr, nullptr));
  char byte = 0;
  DWORD count = 0;
  ASSERT_FALSE(ReadFile(reader, &byte, 1, &count, nullptr));
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_DATA));

  std::thread answers([writer] {
    Sleep(200);  // the read below starts on the empty pipe
    DWORD written = 0;
    WriteFile(writer, "14\n", 3, &written, nullptr);
    Sleep(200);
    CloseHandle(writer);
  });
  char buffer[16];
  const auto handle = reinterpret_cast<platform::Handle>(reader);
  const platform::IoResult first = platform::readBytes(handle, buffer, sizeof buffer);
  EXPECT_FALSE(first.error) << platform::errorText(first.error);
  EXPECT_EQ(std::string(buffer, first.count), "14\n");
  const platform::IoResult second = platform::readBytes(handle, buffer, sizeof buffer);
  answers.join();
  CloseHandle(reader);
  EXPECT_EQ(second.count, 0u);
  EXPECT_TRUE(platform::isBrokenPipe(second.error)) << platform::errorText(second.error);
  EXPECT_FALSE(platform::isBrokenPipe(platform::Error{ERROR_NO_DATA}));
}

}  // namespace
