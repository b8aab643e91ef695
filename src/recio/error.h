// Reporting run-time failures, and the orderly start and end of a run.
#pragma once

#include <string_view>

#include "recio/error_code.h"

namespace recio {

/// Reports a failure of the I/O statement in progress and unwinds; never returns.
/// `argument` is the reason text of IO-09 or the keyword of IO-28.
[[noreturn]] void raiseIoError(ErrorCode code, std::string_view argument = {});

/// Reports a failure that is not an I/O statement's own (keyboard interrupt, negative
/// square root argument, processor fault) and unwinds, unless an interrupt is pending
/// inside a statement, in which case the statement finishes first.
void raiseRunTimeError(ErrorCode code, std::string_view argument = {});

/// The normal end: closes every unit and ends the process with status 0.
[[noreturn]] void endProgram();

/// Start-up, the program, and termination: sets the floating-point environment and
/// the interrupt handlers, runs `program` under the program's recovery point, then
/// closes all units and ends the process (status 0 after a normal end, 1 after a
/// reported failure).
[[noreturn]] void runProgram(void (*program)());

}  // namespace recio
