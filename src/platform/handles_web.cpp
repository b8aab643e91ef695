// The handles in the web build: the standard handles, and the byte reads and writes of every
// file, the console's and the program's own, served by the host.
#include "platform/platform.h"
#include "platform/web_private.h"

#include <climits>
#include <cstdint>

namespace platform {

using web::interruptCallback;
using web::interruptPendingQuery;
using web::toHostHandle;

namespace {

// The host takes at most this much per call, so that the count fits its 32-bit result.
std::int32_t hostSize(std::size_t size) {
  return size > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(size);
}

}  // namespace

Handle stdHandle(StdStream stream) {
  const std::int32_t handle = stream == StdStream::Input ? 0 : stream == StdStream::Output ? 1 : 2;
  return (morva_handle_kind(handle) & web::kExists) ? handle : kInvalidHandle;
}

bool isCharDevice(Handle handle) {
  return (morva_handle_kind(toHostHandle(handle)) & web::kDevice) != 0;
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

}  // namespace platform
