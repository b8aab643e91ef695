// The run's flags, the unwinding signal and the frame every I/O statement runs in.
#pragma once

#include <atomic>
#include <new>
#include <string_view>
#include <utility>

#include "recio/error_code.h"

namespace recio {

/// Thrown by the record layer only, to unwind to the innermost recovery point.
struct Unwind {};

/// Thrown when memory was refused to the C++ runtime, after MO-02 has been reported: a
/// bad_alloc to the runtime that asked, an unwinding to the statement frames.
struct MemoryRefused : std::bad_alloc, Unwind {};

struct RunFlags {
  /// Read by the interrupt handler, hence atomic.
  std::atomic<bool> inStatement{false};
  /// Set from the interrupt handler, hence atomic (lock-free, safe in a signal handler).
  std::atomic<bool> interruptPending{false};
  /// Set by every report and by the normal end: the statement must not return.
  bool errorRaised = false;
  /// Set by every report: the run ends with a failure status.
  bool failureReported = false;
  /// Set while a diagnostic is written and from the start of termination: a processor fault
  /// then cannot be reported in order and gets the last-resort report instead.
  std::atomic<bool> reportingOrEnding{false};
};

RunFlags& runFlags();

/// Writes the diagnostic line for `code` and marks the run as failed. Never unwinds.
void report(ErrorCode code, std::string_view argument = {});

/// Called when a statement frame was entered while another statement was running.
[[noreturn]] void raiseNestedStatement();

/// Runs `body` as one I/O statement: a recovery point of its own, then the checks of
/// the end of a statement (a pending interrupt becomes KO-05; a raised error keeps
/// unwinding to the program's recovery point).
template <class Body>
void runStatement(Body&& body) {
  RunFlags& flags = runFlags();
  if (flags.inStatement.exchange(true)) raiseNestedStatement();
  try {
    std::forward<Body>(body)();
  } catch (const Unwind&) {
    // The unfinished record is discarded by the statement's own state: every
    // statement begins a fresh record.
  }
  if (flags.interruptPending.exchange(false)) report(ErrorCode::kKO05);
  flags.inStatement = false;
  if (flags.errorRaised) throw Unwind{};
}

}  // namespace recio
