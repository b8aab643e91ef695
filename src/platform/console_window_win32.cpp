// The console window a double click opens, and the program's name that the user is shown.
// Nothing here allocates: both may be needed after a fault.
#include "platform/platform.h"
#include "platform/win32_private.h"

#include <algorithm>
#include <iterator>

namespace platform {

namespace win32 {

const wchar_t* programName() {
  static wchar_t name[MAX_PATH + 1];
  if (name[0] != L'\0') return name;
  static wchar_t path[kLongestPath + 1];
  const DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
  if (length == 0 || length >= std::size(path)) {
    lstrcpynW(name, L"morva", static_cast<int>(std::size(name)));
    return name;
  }
  DWORD start = length;
  while (start > 0 && path[start - 1] != L'\\' && path[start - 1] != L'/') --start;
  DWORD end = length;
  if (end - start > 4 && lstrcmpiW(path + end - 4, L".exe") == 0) end -= 4;
  const DWORD size = std::min<DWORD>(end - start, static_cast<DWORD>(std::size(name)) - 1);
  for (DWORD i = 0; i < size; ++i) name[i] = path[start + i];
  name[size] = L'\0';
  return name;
}

}  // namespace win32

namespace {

bool isConsole(DWORD which) {
  DWORD mode = 0;
  HANDLE handle = GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

// A window the program has to itself: the system made the console for this process alone (a
// double click, a shortcut), so it goes away with the process. A console shared with a shell,
// a script's interpreter or a parent that waits counts two processes or more; a process with
// no console at all counts none.
bool ownsItsConsoleWindow() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, static_cast<DWORD>(std::size(processes))) == 1 &&
         isConsole(STD_INPUT_HANDLE) && isConsole(STD_OUTPUT_HANDLE);
}

void writeWide(HANDLE console, const wchar_t* text) {
  DWORD written = 0;
  WriteConsoleW(console, text, static_cast<DWORD>(lstrlenW(text)), &written, nullptr);
}

}  // namespace

void holdOwnConsoleWindow() {
  if (!ownsItsConsoleWindow()) return;
  // The console itself, not the standard handles: the run may have closed those.
  HANDLE input =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE output =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (input != INVALID_HANDLE_VALUE && output != INVALID_HANDLE_VALUE) {
    writeWide(output, L"\r\n");
    writeWide(output, win32::programName());
    writeWide(output, L" has ended. Press any key to close this window.");
    // Keys typed ahead while the run went on close nothing; only a key pressed after the
    // line was shown does. With the console's own handling of Ctrl-C off, Ctrl-C is a key like any
    // other here rather than an interrupt that nobody reports any more.
    FlushConsoleInputBuffer(input);
    SetConsoleMode(input, 0);
    INPUT_RECORD record{};
    DWORD count = 0;
    while (ReadConsoleInputW(input, &record, 1, &count) && count == 1) {
      if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) break;
    }
    writeWide(output, L"\r\n");
  }
  if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
  if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
}

}  // namespace platform
