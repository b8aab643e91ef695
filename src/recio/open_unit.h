// Connecting a numbered unit to a file: what a program calls before writing to it.
#pragma once

#include <cstdint>
#include <string_view>

namespace recio {

/// Connects `number` (0..999) to the named file, cut after the first record written to it.
/// The keyword values are matched by their first 15 characters, in any letter case. Never
/// returns on failure.
void openUnit(std::int32_t number, std::string_view name, std::string_view access,
              std::string_view status, std::string_view form);

}  // namespace recio
