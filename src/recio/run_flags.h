// The run's flag word: what the statement frames, the report and the handlers share.
#pragma once

#include <atomic>

namespace recio {

struct RunFlags {
  /// Read by the interrupt handler, hence atomic.
  std::atomic<bool> inStatement{false};
  /// Set from the interrupt handler, hence atomic (lock-free, safe in a signal handler).
  std::atomic<bool> interruptPending{false};
  /// Set by every report: the statement must not return, and the run ends with a failure
  /// status.
  bool failureReported = false;
  /// Set while a diagnostic is written and from the start of termination: a processor fault
  /// then cannot be reported in order and gets the last-resort report instead.
  std::atomic<bool> reportingOrEnding{false};
};

RunFlags& runFlags();

}  // namespace recio
