// The eight atoms of an A2B6 molecule (ethane shape, D3d) from the five answers.
#pragma once

#include <array>
#include <cstdint>

namespace geometry {

struct MoleculeInput {
  std::int32_t atomicNumberA = 0;
  std::int32_t atomicNumberB = 0;
  double distanceAA = 0.0;  ///< angstrom
  double distanceAB = 0.0;  ///< angstrom
  double angleAAB = 0.0;    ///< degrees
};

struct AtomRow {
  std::int32_t atomicNumber = 0;
  std::int32_t neq = 0;
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

/// Rows in the fixed order A, A, B, B, B, B, B, B.
using AtomTable = std::array<AtomRow, 8>;

/// Angstrom per bohr: the single-precision rounding of 0.5291772, carried as a double.
inline constexpr double kBohrRadius = 0.529177188873291015625;
/// 180 divided by the single-precision rounding of pi.
inline constexpr double kDegreesPerRadian = 57.29577791868205;

struct Geometry {
  AtomTable angstromTable;
  AtomTable bohrTable;
};

Geometry computeGeometry(const MoleculeInput& input);

}  // namespace geometry
