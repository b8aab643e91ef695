// The atom table at the head of an "f01" file, read back from its fixed columns.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace view {

struct ViewAtom {
  int atomicNumber = 0;
  int neq = 0;
  double x = 0.0;  ///< angstrom
  double y = 0.0;
  double z = 0.0;
};

/// Rows in file order: the two central atoms A, then the three B bound to the first A,
/// then the three B bound to the second.
using ViewAtoms = std::array<ViewAtom, 8>;

/// The atoms, or the reason the text is not a usable table (error is empty on success).
struct AtomTableResult {
  ViewAtoms atoms{};
  std::string error;
};

/// Reads the column header and the eight atom records that follow it. Line ends may be
/// CR LF or LF; the records after the atom rows are not examined.
AtomTableResult readAtomTable(std::string_view text);

}  // namespace view
