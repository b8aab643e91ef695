// Faults in the web build. A WebAssembly module has no processor faults to catch: an access out
// of bounds, an unreachable instruction or an integer division by zero traps, and a trap ends the
// instance at once. The host sees the trap and reports it (status 255, with the engine's text),
// so nothing is installed here.
#include "platform/platform.h"
#include "platform/web_private.h"

#include <climits>
#include <cstdint>

namespace platform {

namespace {

// Where last-resort texts go: the standard error handle named at start-up; until then, 2.
Handle lastResortHandle = 2;

}  // namespace

void installFaultHandlers(Handle errorHandle, void (*)(ProcessorFault), void (*)()) {
  lastResortHandle = errorHandle;
}

void showLastResortMessage(std::string_view text) {
  if (lastResortHandle < 0 || lastResortHandle > INT32_MAX) return;
  const auto handle = static_cast<std::int32_t>(lastResortHandle);
  while (!text.empty()) {
    const auto size = text.size() > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(text.size());
    const std::int32_t count = morva_write(handle, text.data(), size);
    if (count <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(count));
  }
}

}  // namespace platform
