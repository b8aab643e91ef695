// The process's standard handles as they were when the run began.
#pragma once

#include "platform/platform.h"

namespace recio {

/// The standard handle taken at the first call (start-up takes them all before any file
/// is opened), so that a file opened later on a freed descriptor is never taken for the
/// console.
platform::Handle standardHandle(platform::StdStream stream);

}  // namespace recio
