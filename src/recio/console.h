// The console units: bound to the standard handles (or to a file an environment variable
// names), their read requests, and the flush that comes before a diagnostic.
#pragma once

#include <cstddef>

#include "recio/unit.h"

namespace recio {

/// The console units, made on first use (bound to the standard handles, or to the
/// file named by the environment variable "-2" or "-3").
Unit& consoleOutputUnit();
Unit& consoleInputUnit();

/// Writes out what the console output unit holds, ignoring failures: used before a
/// diagnostic, which must follow all earlier output.
void flushConsoleOutputQuietly();

/// One read request on an input unit's source: the bytes read, 0 at end of data.
/// Raises IO-09 for a failed request; a read cut short by a keyboard interrupt
/// unwinds the statement.
std::size_t readRequest(Unit& unit, char* buffer, std::size_t size);

}  // namespace recio
