// The coordinate file (bohr) and the input table file "f01" (angstrom).
#pragma once

#include <cstdint>
#include <string_view>

#include "geometry/geometry.h"

namespace geometry {

inline constexpr std::int32_t kCoordinateUnit = 7;
inline constexpr std::int32_t kInputTableUnit = 8;

/// Eleven records on unit 7.
void writeCoordinateFile(const AtomTable& bohrTable);

/// Sixteen records on unit 8.
void writeInputTableFile(const AtomTable& angstromTable, std::string_view spinFlagLine);

}  // namespace geometry
