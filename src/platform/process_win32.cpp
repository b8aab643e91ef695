// The process on Windows: its environment, its floating-point set-up, its standard streams, its
// wide command line and its end.
#include "platform/platform.h"
#include "platform/win32_private.h"

#include <shellapi.h>

#include <fcntl.h>
#include <float.h>
#include <io.h>

#include <algorithm>
#include <climits>
#include <cstdio>

namespace platform {

using win32::equalsIgnoringCase;
using win32::narrowExactly;
using win32::narrowKeepingEverything;
using win32::widenName;

std::optional<std::string> findEnvironment(std::string_view name) {
  // The wide block holds every name and value as given; the ANSI one (in the OEM code page on
  // Windows) would already have changed the letters it cannot hold.
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return std::nullopt;
  const std::optional<std::wstring> wideName = widenName(name);
  if (!wideName) return std::nullopt;
  std::optional<std::string> value;
  for (const wchar_t* entry = block; *entry != L'\0';) {
    std::wstring_view text(entry);
    // Entries such as "=C:=C:\\work" keep a drive's current directory; their name starts with
    // the equals sign, so the separator is the first one after the first character.
    std::size_t equals = text.find('=', 1);
    if (equals != std::wstring_view::npos &&
        equalsIgnoringCase(text.substr(0, equals), *wideName)) {
      const std::wstring_view wideValue = text.substr(equals + 1);
      std::optional<std::string> exact = narrowExactly(wideValue);
      value = exact ? std::move(*exact) : narrowKeepingEverything(wideValue);
      break;
    }
    entry += text.size() + 1;
  }
  FreeEnvironmentStringsW(block);
  return value;
}

void setFloatingPointEnvironment() {
  unsigned int current = 0;
  _controlfp_s(&current, _RC_NEAR, _MCW_RC);
  _controlfp_s(&current, _MCW_EM, _MCW_EM);
#if defined(_M_IX86) || defined(__i386__)
  // Only the x87 unit has a precision field; SSE arithmetic is always of the operand's width.
  _controlfp_s(&current, _PC_53, _MCW_PC);
#endif
}

void useBinaryStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

void exitProcess(int status) { ExitProcess(static_cast<UINT>(status)); }

std::optional<std::vector<std::string>> commandLineArguments(int, char**) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::nullopt;
  std::optional<std::vector<std::string>> arguments(std::in_place);
  for (int i = 1; i < count && arguments; ++i) {
    const std::wstring_view text(wide[i]);
    if (text.empty()) {
      arguments->emplace_back();
      continue;
    }
    const int size = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
    // WC_ERR_INVALID_CHARS refuses an unpaired surrogate instead of writing U+FFFD for it,
    // which would name another file.
    const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size,
                                           nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
      arguments.reset();
      break;
    }
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, utf8.data(), length,
                        nullptr, nullptr);
    arguments->push_back(std::move(utf8));
  }
  LocalFree(wide);
  return arguments;
}

}  // namespace platform
