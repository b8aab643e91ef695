// Reporting run-time failures: raising one unwinds the statement or the program.
#pragma once

#include <cstddef>
#include <string_view>

#include "recio/error_code.h"

namespace recio {

/// The longest reason text a diagnostic carries; longer system texts are cut.
inline constexpr std::size_t kLongestReason = 128;

/// Reports a failure of the I/O statement in progress and unwinds; never returns.
/// `argument` is the reason text of IO-09 or the keyword of IO-28.
[[noreturn]] void raiseIoError(ErrorCode code, std::string_view argument = {});

/// Reports a failure that is not an I/O statement's own (keyboard interrupt, negative
/// square root argument, processor fault) and unwinds, unless an interrupt is pending
/// inside a statement, in which case the statement finishes first.
void raiseRunTimeError(ErrorCode code, std::string_view argument = {});

/// Sets the step run before every diagnostic line: the console's own output must reach
/// the screen before the line that follows it. The step must allocate nothing and be
/// safe in a fault handler.
void setBeforeDiagnostic(void (*step)());

}  // namespace recio
