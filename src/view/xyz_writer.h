// The plain XYZ format that molecular viewers and converters read.
#pragma once

#include <string>
#include <string_view>

#include "view/atom_table.h"

namespace view {

/// The atom count, a comment naming the formula, `sourceName` and each atom's NEQ class,
/// then one "Symbol x y z" line per atom in angstrom with five decimals; LF line ends.
std::string xyzText(const ViewAtoms& atoms, std::string_view sourceName);

/// `name` with every control character and bidirectional control replaced by '?', so that a
/// file name cannot break the one-line comment nor reorder what follows it, and each byte that
/// is not part of well-formed UTF-8 written as \xHH, as the messages write it, so that the
/// comment is text that any reader takes.
std::string printableName(std::string_view name);

}  // namespace view
