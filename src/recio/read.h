// Free-form reads of one value from the console input unit.
#pragma once

#include <cstdint>

namespace recio {

/// Reads one free-form value into `target`; a null value or a slash leaves it
/// unchanged. Never returns on malformed input, end of input or a failed read.
void readInteger(std::int32_t& target);
void readReal(double& target);

}  // namespace recio
