// Start-up and the end of a run: what a program built on the record layer calls.
#pragma once

namespace recio {

/// The normal end: closes every unit and ends the process with status 0.
[[noreturn]] void endProgram();

/// Start-up, the program, and termination: sets the floating-point environment and
/// the interrupt handlers, runs `program` under the program's recovery point, then
/// closes all units and ends the process (status 0 after a normal end, 1 after a
/// reported failure).
[[noreturn]] void runProgram(void (*program)());

}  // namespace recio
