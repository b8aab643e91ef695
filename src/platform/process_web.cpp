// The process in the web build: its environment and command line as the host handed them in,
// and its end, which the host carries out.
#include "platform/platform.h"
#include "platform/web_private.h"

#include "text/ascii.h"

#include <climits>
#include <cstdint>

namespace platform {

namespace {

// The value of an entry "NAME=value" whose name equals `name` with ASCII case ignored.
std::optional<std::string_view> matchEntry(std::string_view entry, std::string_view name) {
  if (entry.size() <= name.size() || entry[name.size()] != '=') return std::nullopt;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (text::lowerAscii(entry[i]) != text::lowerAscii(name[i])) return std::nullopt;
  }
  return entry.substr(name.size() + 1);
}

}  // namespace

std::optional<std::string> findEnvironment(std::string_view name) {
  // A nameless entry ("=value") matches no name, the empty one included.
  if (name.empty() || name.find('=') != std::string_view::npos) return std::nullopt;
  std::string block(1024, '\0');
  for (;;) {
    const std::int32_t length =
        morva_environment(block.data(), static_cast<std::int32_t>(block.size()));
    if (length < 0) return std::nullopt;
    const auto size = static_cast<std::size_t>(length);
    if (size <= block.size()) {
      block.resize(size);
      break;
    }
    block.assign(size, '\0');
  }
  std::string_view rest = block;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\0');
    const std::string_view entry = rest.substr(0, end);
    if (const auto value = matchEntry(entry, name)) return std::string(*value);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return std::nullopt;
}

// Nothing to set: WebAssembly computes doubles in double precision with round to nearest, ties
// to even, always; it has no other rounding mode, no floating-point exceptions that trap, and no
// extended-precision unit whose precision would need setting.
void setFloatingPointEnvironment() {}

void useBinaryStandardStreams() {}

// The page's terminal stays on the page after the run.
void holdOwnConsoleWindow() {}

// The host learns the status first, then the trap ends the instance where it stands. A trap,
// unlike an exception, is caught by no catch (...) on the way, and runs no destructors or
// handlers, as the native exit does not.
[[noreturn]] void exitProcess(int status) {
  morva_exit(status);
  __builtin_trap();
}

std::optional<std::vector<std::string>> commandLineArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

}  // namespace platform
