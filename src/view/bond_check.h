// Whether the bond lengths of a table are ones the elements allow: the check that catches a
// distance typed wrongly before a long calculation starts from it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "view/atom_table.h"

namespace view {

/// Bonds whose length divided by the sum of their atoms' covalent radii falls outside this
/// band are reported. Measured single bonds lie within about 10 per cent of the sum; a triple
/// bond is the shortest ordinary bond, near 0.77 of it (N-N 1.10 against 1.42 angstrom), and
/// long dative or metal-metal bonds reach about 1.2. The band leaves room for all of these and
/// still catches the usual slips: a decimal comma that cuts 1.54 to 1 (0.66 of the C-C sum),
/// the A-A and A-B lengths typed in each other's place (0.72 and 1.44 for ethane), and any
/// slip of the decimal point (0.1 or 10 times).
inline constexpr double kShortestPlausibleBond = 0.75;
inline constexpr double kLongestPlausibleBond = 1.30;

/// One kind of implausible bond: the bonds between the same two elements with the same length
/// to three decimals, counted (six equal A-B bonds give one warning, not six).
struct BondWarning {
  std::string_view from;  ///< element symbols
  std::string_view to;
  int count = 0;
  double length = 0.0;    ///< angstrom
  double expected = 0.0;  ///< angstrom, the sum of the covalent radii
};

/// The implausible bonds, in the order of their first bond (A-A, then the A-B bonds).
std::vector<BondWarning> implausibleBonds(const ViewAtoms& atoms);

/// The warning in plain words, with `dash` between the symbols and `unit` after each length
/// (" angstrom" for a terminal, a non-breaking space and the angstrom sign for a page):
/// "C-C bond is 1.000 angstrom, far shorter than the 1.520 angstrom its covalent radii give".
std::string warningText(const BondWarning& warning, std::string_view dash, std::string_view unit);

}  // namespace view
