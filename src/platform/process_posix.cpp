// The process on POSIX: its environment, its floating-point set-up, its standard streams, its
// command line and its end.
#include "platform/platform.h"

#include "text/ascii.h"

#include <unistd.h>

#include <cfenv>

extern char** environ;

namespace platform {

namespace {

// The value of an environment entry "NAME=value" whose name equals `name` with ASCII
// case ignored, or nullptr. Walks the entry only as far as the name can match, since
// most entries differ in their first character.
const char* matchEntry(const char* entry, std::string_view name) {
  for (const char c : name) {
    if (*entry == '\0' || text::lowerAscii(*entry) != text::lowerAscii(c)) return nullptr;
    ++entry;
  }
  return *entry == '=' ? entry + 1 : nullptr;
}

}  // namespace

std::optional<std::string> findEnvironment(std::string_view name) {
  // A nameless entry ("=value") matches no name, the empty one included.
  if (name.empty() || name.find('=') != std::string_view::npos) return std::nullopt;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (const char* value = matchEntry(*entry, name)) return std::string(value);
  }
  return std::nullopt;
}

void setFloatingPointEnvironment() {
#if defined(__i386__)
  // The x87 unit computes doubles here: 53-bit precision, round to nearest, all masked.
  const unsigned short controlWord = 0x127F;
  __asm__ volatile("fldcw %0" : : "m"(controlWord));
#endif
  std::fesetround(FE_TONEAREST);
#if defined(__GLIBC__)
  fedisableexcept(FE_ALL_EXCEPT);
#endif
}

void useBinaryStandardStreams() {}

// A terminal's window belongs to the shell that runs the program, which stays.
void holdOwnConsoleWindow() {}

[[noreturn]] void exitProcess(int status) { _exit(status); }

std::optional<std::vector<std::string>> commandLineArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

}  // namespace platform
