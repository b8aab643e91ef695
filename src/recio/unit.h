// Numbered units connected to files, and their closing at the end of the run.
#pragma once

#include <cstdint>
#include <string_view>

namespace recio {

inline constexpr std::uint32_t kDefaultRecordLength = 1024;
inline constexpr std::uint32_t kDefaultBufferSize = 16384;

/// Connects `number` (0..999) to the named file. Never returns on failure.
void openUnit(std::int32_t number, std::string_view name, std::string_view access,
              std::string_view status, std::string_view form);

/// Writes out and closes every unit, newest first; a failure on one unit is reported
/// and the others are still closed. Allocates nothing; frees the units' memory only when
/// `releaseMemory` is set (after a processor fault the allocator may be mid-change).
void closeAllUnits(bool releaseMemory = true);

}  // namespace recio
