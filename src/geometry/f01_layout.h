// The atom table at the head of "f01", as the programs write it and morva-view reads it back.
#pragma once

#include <cstddef>
#include <string_view>

namespace geometry::f01 {

/// The column header, the first record of the file.
inline constexpr std::string_view kTableHeader = "| Z ||NEQ||   X    ||   Y    ||   Z    |";

/// One fixed-column field of an atom row.
struct Column {
  std::size_t first;  ///< 1-based
  std::size_t width;
};

// Columns 1-2 and 6 hold only blanks, so that fields cannot run together.
inline constexpr Column kAtomicNumber{3, 3};
inline constexpr Column kNeq{7, 4};
inline constexpr Column kX{11, 10};
inline constexpr Column kY{21, 10};
inline constexpr Column kZ{31, 10};
/// Digits after the point of each coordinate, in angstrom.
inline constexpr std::size_t kCoordinateDecimals = 5;
inline constexpr std::size_t kRowWidth = kZ.first + kZ.width - 1;

static_assert(kNeq.first == kAtomicNumber.first + kAtomicNumber.width + 1,
              "one blank column between");
static_assert(kX.first == kNeq.first + kNeq.width && kY.first == kX.first + kX.width &&
                  kZ.first == kY.first + kY.width && kX.width == kY.width && kY.width == kZ.width,
              "the three coordinates follow each other in fields of one width");

}  // namespace geometry::f01
