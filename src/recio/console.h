// The console units: bound to the standard handles (or to a file an environment variable
// names), the records read from the input, and the flush that comes before a diagnostic.
#pragma once

#include "recio/unit.h"

namespace recio {

/// The console units, made on first use (bound to the standard handles, or to the
/// file named by the environment variable "-2" or "-3").
Unit& consoleOutputUnit();
Unit& consoleInputUnit();

/// Writes out what the console output unit holds, ignoring failures: used before a
/// diagnostic, which must follow all earlier output.
void flushConsoleOutputQuietly();

/// The console input unit's records, read by the unit's reading mode.
RecordReader& consoleInputReader();

}  // namespace recio
