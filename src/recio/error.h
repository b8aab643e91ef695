// Reporting run-time failures: raising one unwinds the statement or the program.
#pragma once

#include <cstddef>
#include <new>
#include <string_view>

#include "recio/error_code.h"

namespace recio {

/// Thrown by the record layer only, to unwind to the innermost recovery point.
struct Unwind {};

/// Thrown when memory was refused to the C++ runtime, after MO-02 has been reported: a
/// bad_alloc to the runtime that asked, an unwinding to the statement frames.
struct MemoryRefused : std::bad_alloc, Unwind {};

/// The longest reason text a diagnostic carries; longer system texts are cut.
inline constexpr std::size_t kLongestReason = 128;

/// A code as a diagnostic shows it: "IO-09".
struct ShownCode {
  char text[5];
};
ShownCode shownCode(ErrorCode code);

/// The message of a code; "%s" marks where the raiser's argument goes.
std::string_view errorMessage(ErrorCode code);

/// Writes the diagnostic line for `code` and marks the run as failed. Never unwinds.
void report(ErrorCode code, std::string_view argument = {});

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
