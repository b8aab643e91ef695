// Starts a program in the surroundings a parent process can give it and a shell cannot: a
// variable whose value is not valid UTF-16, standard input as a pipe in non-blocking mode,
// Ctrl-C ignored, or no console and no output handles. Waits for it and returns its status.
//
// Usage: child_launcher [--set NAME=VALUE]... [--nonblocking-input] [--ignore-ctrl-c]
//                       [--no-console | --no-output] COMMAND-LINE
//   --set                sets the variable in the child; \uXXXX in VALUE is one UTF-16 unit, so
//                        that a surrogate without its partner can be given
//   --nonblocking-input  the child's standard input is a pipe in non-blocking mode, which stays
//                        empty for a while before this launcher copies its own standard input
//                        into it and closes it
//   --ignore-ctrl-c      the child starts with Ctrl-C ignored, as "start /b" or a new process
//                        group starts it: the ignoring is inherited
//   --no-console         the child has no console; its standard handles are this launcher's
//   --no-output          the child has no console and no standard output or error, as a program
//                        started from a window or a scheduled task; standard input is this
//                        launcher's
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

std::wstring decodeEscapes(const wchar_t* text) {
  std::wstring decoded;
  for (const wchar_t* at = text; *at != L'\0'; ++at) {
    if (at[0] == L'\\' && at[1] == L'u' && std::wcslen(at) >= 6) {
      decoded += static_cast<wchar_t>(std::wcstoul(std::wstring(at + 2, 4).c_str(), nullptr, 16));
      at += 5;
    } else {
      decoded += *at;
    }
  }
  return decoded;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  bool nonBlocking = false;
  bool noOutput = false;
  bool noConsole = false;
  int arg = 1;
  for (; arg < argc - 1; ++arg) {
    const std::wstring option = argv[arg];
    if (option == L"--set") {
      const std::wstring setting = decodeEscapes(argv[++arg]);
      const std::size_t equals = setting.find(L'=');
      if (equals == std::wstring::npos) return 2;
      SetEnvironmentVariableW(setting.substr(0, equals).c_str(),
                              setting.substr(equals + 1).c_str());
    } else if (option == L"--nonblocking-input") {
      nonBlocking = true;
    } else if (option == L"--ignore-ctrl-c") {
      SetConsoleCtrlHandler(nullptr, TRUE);
    } else if (option == L"--no-output") {
      noOutput = true;
    } else if (option == L"--no-console") {
      noConsole = true;
    } else {
      break;
    }
  }
  if (arg != argc - 1) return 2;

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  HANDLE reader = nullptr;
  HANDLE writer = nullptr;
  if (nonBlocking) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    if (!CreatePipe(&reader, &writer, &inherited, 0)) return 3;
    SetHandleInformation(writer, HANDLE_FLAG_INHERIT, 0);
    DWORD mode = PIPE_READMODE_BYTE | PIPE_NOWAIT;
    if (!SetNamedPipeHandleState(reader, &mode, nullptr, nullptr)) return 3;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = reader;
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  }
  DWORD flags = 0;
  if (noOutput) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = nullptr;
    startup.hStdError = nullptr;
    flags = DETACHED_PROCESS;
  } else if (noConsole) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    flags = DETACHED_PROCESS;
  }
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, argv[arg], nullptr, nullptr, TRUE, flags, nullptr, nullptr, &startup,
                      &process)) {
    return 3;
  }
  if (nonBlocking) {
    CloseHandle(reader);
    // Long enough for the program to open its files and meet the empty pipe at its first
    // read; were it slower, the case would only prove less, never fail wrongly.
    Sleep(1500);
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &count, nullptr) &&
           count > 0) {
      DWORD written = 0;
      if (!WriteFile(writer, buffer, count, &written, nullptr)) break;
    }
    CloseHandle(writer);
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
