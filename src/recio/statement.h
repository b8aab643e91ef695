// The frame every I/O statement runs in.
#pragma once

#include <utility>

#include "recio/error.h"
#include "recio/run_flags.h"

namespace recio {

/// Runs `body` as one I/O statement: a recovery point of its own, then the checks of
/// the end of a statement (a pending interrupt becomes KO-05; a raised error keeps
/// unwinding to the program's recovery point).
template <class Body>
void runStatement(Body&& body) {
  RunFlags& flags = runFlags();
  if (flags.inStatement.exchange(true)) raiseIoError(ErrorCode::kIO02);
  try {
    std::forward<Body>(body)();
  } catch (const Unwind&) {
    // The unfinished record is discarded by the statement's own state: every
    // statement begins a fresh record.
  }
  if (flags.interruptPending.exchange(false)) report(ErrorCode::kKO05);
  flags.inStatement = false;
  if (flags.failureReported) throw Unwind{};
}

}  // namespace recio
