// The process's standard handles as they were when the run began.
#include "recio/standard_handle.h"

#include <array>
#include <cstddef>

namespace recio {

platform::Handle standardHandle(platform::StdStream stream) {
  static const std::array<platform::Handle, 3> handles{
      platform::stdHandle(platform::StdStream::Input),
      platform::stdHandle(platform::StdStream::Output),
      platform::stdHandle(platform::StdStream::Error)};
  return handles[static_cast<std::size_t>(stream)];
}

}  // namespace recio
