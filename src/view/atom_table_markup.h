// The eight atoms as rows of the page's table, in angstrom and in bohr.
#pragma once

#include <string>

#include "view/atom_table.h"

namespace view {

/// Angstrom per bohr as the programs divide by it: 0.5291772 rounded to single precision and
/// widened, so that the page's bohr values are the programs' own conversion.
inline constexpr double kAngstromPerBohr = 0.529177188873291015625;

/// One <tr> per atom in file order: number, element, NEQ class, then x, y, z in angstrom as
/// "f01" prints them (five decimals) and in bohr with five decimals. The bohr values are the
/// angstrom values of the table converted, so they are as exact as the five decimals they come
/// from: within 0.00001 bohr of the coordinate file the programs write.
std::string atomTableRows(const ViewAtoms& atoms);

}  // namespace view
