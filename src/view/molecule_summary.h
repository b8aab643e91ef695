// The facts a reader checks first: the formula, the bond lengths and angle, the closest B atoms.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "view/atom_table.h"
#include "view/vector3.h"

namespace view {

Vector3 position(const ViewAtom& atom);

/// The formula in Hill order: carbon first and hydrogen next when carbon is present,
/// every other element alphabetically, a count only when above one (C2H6, Cl6Si2).
std::string hillFormula(const ViewAtoms& atoms);

/// The bonds of the molecule: A-A, and each A with its own three B.
struct Bond {
  std::size_t from;  ///< index into ViewAtoms
  std::size_t to;
};
inline constexpr std::array<Bond, 7> kBonds{
    {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 5}, {1, 6}, {1, 7}}};

/// Two B atoms closer than the sum of their covalent radii, both rounded to three decimals as
/// printed: they would overlap.
struct Contact {
  std::array<std::size_t, 2> pair;  ///< indices into ViewAtoms, the lower first
  double distance;                  ///< angstrom
  double radiiSum;                  ///< angstrom
};

struct MoleculeSummary {
  std::string formula;
  double distanceAA = 0.0;  ///< angstrom, atoms 1 and 2
  double distanceAB = 0.0;  ///< angstrom, atoms 1 and 3
  double angleAAB = 0.0;    ///< degrees, atoms 2-1-3; NaN when an A-A or A-B distance is zero
  double angleBAB = 0.0;    ///< degrees, atoms 3-1-4; NaN when either A-B distance is zero
  /// Degrees, -180 to 180, the turn of atom 6 against atom 3 seen along atoms 1-2 (180 when
  /// the two groups are staggered with these two opposite); NaN when three of them line up.
  double dihedralBAAB = 0.0;
  double distanceBB = 0.0;                     ///< angstrom, the shortest between two B atoms
  std::array<std::size_t, 2> closestBB{2, 3};  ///< that pair, the first in file order among equals
  double contactBB = 0.0;                      ///< angstrom, the sum of that pair's covalent radii
  /// Every pair of B atoms closer than the sum of their covalent radii, in file order: a
  /// symmetric molecule has its contacts in sets, and each member of a set is as wrong.
  std::vector<Contact> contacts;
  /// At least one contact.
  bool tooCloseBB = false;
};

/// The angle at `vertex` between the directions to `a` and `b`, in degrees; NaN when either
/// direction has no length.
double angleDegrees(const Vector3& a, const Vector3& vertex, const Vector3& b);

/// The dihedral angle a-b-c-d in degrees, -180 to 180; NaN when a, b, c or b, c, d line up.
double dihedralDegrees(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d);

/// Recovers the geometry from the coordinates, as written (rounded to five decimals).
MoleculeSummary summarize(const ViewAtoms& atoms);

}  // namespace view
