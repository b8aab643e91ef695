// What the Win32 platform files share: handles, the last error, names converted between UTF-8
// and UTF-16 without loss, and console output. Included by the *_win32.cpp files only.
#pragma once

#include "platform/platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::win32 {

inline HANDLE toNative(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

inline Handle fromNative(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return kInvalidHandle;
  return reinterpret_cast<Handle>(handle);
}

inline Error lastError() {
  DWORD code = GetLastError();
  // A failed call that left no code behind is still a failure; never report it as success.
  return Error{code == 0 ? static_cast<int>(ERROR_GEN_FAILURE) : static_cast<int>(code)};
}

// Names (names_win32.cpp). Each conversion fails rather than replace what it cannot carry.
std::optional<std::wstring> widenName(std::string_view text);
std::optional<std::string> narrowExactly(std::wstring_view text);
std::string narrowKeepingEverything(std::wstring_view text);
bool equalsIgnoringCase(std::string_view a, std::string_view b);
bool equalsIgnoringCase(std::wstring_view a, std::wstring_view b);

// The longest path the wide functions take in their \\?\ form.
inline constexpr std::size_t kLongestPath = 32767;

std::optional<std::wstring> fullPath(const std::wstring& path);
std::optional<std::wstring> nativeName(const std::string& path);

// Console output (console_win32.cpp), also for the last-resort report.
bool isAscii(const void* data, std::size_t size);
bool writeToConsole(HANDLE console, const void* data, std::size_t size);

// The reads' side of the protocol by which Ctrl-C cuts a read short (console_win32.cpp, for
// handles_win32.cpp): whom to ask whether an interrupt is waiting to be reported, how many the
// console-control handler has noted, and whether the reading thread is inside a read, for the
// handler to cancel it. A read marks itself before it asks whether an interrupt is pending, so
// that the handler's cancel either is not needed or finds the read to end.
extern std::atomic<bool (*)()> interruptPendingQuery;
extern std::atomic<unsigned> interruptsHandled;
extern std::atomic<bool> readInProgress;

// Waits a bounded time for the handler, which runs on a thread of its own, to note a Ctrl-C that
// has already ended a read.
void awaitInterruptHandler(unsigned before);

// The program's file name without its folder and ".exe", as the user knows it: the title of
// its message box and the name in the console window's last line (console_window_win32.cpp).
const wchar_t* programName();

}  // namespace platform::win32
