// For scripts/test-wine-window: prints what the console window of a running program shows, one
// line of the screen buffer a line, blanks at the ends of lines and blank lines at the end left
// out, as UTF-8. The program is named by its file name (morvas.exe); the newest process of that
// name is taken. Status 1 when no such process or its console cannot be read.
//
// Usage: console_screen PROGRAM.exe
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// after windows.h, whose types it uses
#include <tlhelp32.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

DWORD findProcess(const wchar_t* name) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  DWORD found = 0;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    if (lstrcmpiW(entry.szExeFile, name) == 0) found = entry.th32ProcessID;
  }
  CloseHandle(snapshot);
  return found;
}

std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fputs("usage: console_screen PROGRAM.exe\n", stderr);
    return 2;
  }
  const DWORD process = findProcess(argv[1]);
  if (process == 0) {
    std::fputs("console_screen: no such process\n", stderr);
    return 1;
  }
  FreeConsole();
  if (!AttachConsole(process)) {
    std::fprintf(stderr, "console_screen: cannot attach to the console (error %lu)\n",
                 GetLastError());
    return 1;
  }
  HANDLE screen =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (screen == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(screen, &info)) {
    FreeConsole();
    std::fputs("console_screen: cannot read the screen\n", stderr);
    return 1;
  }
  std::vector<std::string> lines;
  const SHORT width = info.dwSize.X;
  std::wstring row(static_cast<std::size_t>(width), L' ');
  for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
    DWORD read = 0;
    ReadConsoleOutputCharacterW(screen, row.data(), static_cast<DWORD>(width), COORD{0, y}, &read);
    std::wstring line(row.data(), read);
    line.erase(line.find_last_not_of(L' ') + 1);
    lines.push_back(utf8(line));
  }
  CloseHandle(screen);
  FreeConsole();
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  // Written only now: standard output belonged to no console while the screen was read.
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  return 0;
}
