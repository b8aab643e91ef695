// The run's flag word, one for the whole process.
#include "recio/run_flags.h"

namespace recio {

RunFlags& runFlags() {
  static RunFlags flags;
  return flags;
}

}  // namespace recio
