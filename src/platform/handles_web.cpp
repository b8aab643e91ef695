// The console in the web build: the standard handles, reads and writes served by the host, and
// the keyboard interrupt, which the host delivers as the result of the read it cut short.
#include "platform/platform.h"
#include "platform/web_private.h"

#include <climits>
#include <cstdint>

namespace platform {

namespace {

void (*interruptCallback)() = nullptr;
bool (*interruptPendingQuery)() = nullptr;

std::int32_t toHostHandle(Handle handle) {
  return handle >= 0 && handle <= INT32_MAX ? static_cast<std::int32_t>(handle) : -1;
}

// The host takes at most this much per call, so that the count fits its 32-bit result.
std::int32_t hostSize(std::size_t size) {
  return size > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(size);
}

}  // namespace

const int kInterrupted = web::kInterruptCode;
const bool kTerminalEndsLinesWithLf = true;

Handle stdHandle(StdStream stream) {
  const std::int32_t handle = stream == StdStream::Input ? 0 : stream == StdStream::Output ? 1 : 2;
  return (morva_handle_kind(handle) & web::kExists) ? handle : kInvalidHandle;
}

bool isCharDevice(Handle handle) {
  return (morva_handle_kind(toHostHandle(handle)) & web::kDevice) != 0;
}

bool isTerminal(Handle handle) {
  return (morva_handle_kind(toHostHandle(handle)) & web::kTerminal) != 0;
}

IoResult readBytes(Handle handle, void* buffer, std::size_t size) {
  const std::int32_t host = toHostHandle(handle);
  if (host < 0) return {0, Error{web::kBadHandle}};
  // An interrupt already waiting to be reported ends the read before it asks for anything.
  if (interruptPendingQuery != nullptr && interruptPendingQuery()) return {0, Error{kInterrupted}};
  const std::int32_t count = morva_read(host, buffer, hostSize(size));
  if (count >= 0) return {static_cast<std::size_t>(count), {}};
  if (-count == web::kInterruptCode && interruptCallback != nullptr) interruptCallback();
  return {0, Error{-count}};
}

IoResult writeBytes(Handle handle, const void* data, std::size_t size) {
  const std::int32_t host = toHostHandle(handle);
  if (host < 0) return {0, Error{web::kBadHandle}};
  const std::int32_t count = morva_write(host, data, hostSize(size));
  if (count >= 0) return {static_cast<std::size_t>(count), {}};
  return {0, Error{-count}};
}

// The host has no signals: an interrupt can only arrive as the answer to a read, and is
// reported through the callback then, as a signal handler would have reported it.
void installInterruptHandlers(void (*onInterrupt)(), bool (*isPending)()) {
  interruptCallback = onInterrupt;
  interruptPendingQuery = isPending;
}

}  // namespace platform
