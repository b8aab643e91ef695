// Whether the bond lengths of a table are ones the elements allow: the check that catches a
// distance typed wrongly before a long calculation starts from it.
#pragma once

#include <string_view>
#include <vector>

#include "view/atom_table.h"

namespace view {

/// The lengths a bond may have, as fractions of the sum of its atoms' single-bond covalent
/// radii (the table in element.cpp); outside them a bond is reported.
struct BondBand {
  double shortest;
  double longest;
};

/// A bond between two metals of the d block, where bonds of order four and five exist. The
/// shortest known, Cr-Cr 1.729 angstrom in a quintuply bonded dichromium amidinate (F. R.
/// Wagner, A. Noor, R. Kempe, Nature Chem. 2009, 1, 529-536), is 0.62 of 2 x 1.39; the first
/// quintuple bond, Cr-Cr 1.835 in Ar'CrCrAr' (T. Nguyen et al., Science 2005, 310, 844-847),
/// is 0.66; the quadruple bond of [Re2Cl8]2-, 2.241 (F. A. Cotton, C. B. Harris, Inorg. Chem.
/// 1965, 4, 330-333), is 0.74, and the triple bonds of Mo2(NMe2)6 and W2(NMe2)6, 2.214 and
/// 2.294, are 0.72 and 0.71. 0.60 admits all of these; the long end is that of every bond.
inline constexpr BondBand kMetalMetalBand{0.60, 1.30};

/// Every other bond. The shortest single bonds of the heavy elements are those to fluorine and
/// chlorine: U-F 1.996 angstrom in gaseous UF6 (H. M. Seip, Acta Chem. Scand. 1965, 19, 1955)
/// is 0.79 of its sum, and the F and Cl bonds of the early transition metals and actinides lie
/// at 0.79 to 0.83; those to oxygen, nitrogen and carbon lie nearer 0.9. The shortest bond
/// between two heavier main-group atoms, the triple bond of N2 (1.098), is 0.77. 0.75 admits
/// them all and still catches ethane's C-C and C-H lengths typed in each other's place (C-C
/// 0.72) and a decimal comma that cuts 1.54 to 1 (0.66). At the long end, long dative and
/// metal-metal single bonds reach about 1.2 of the sum, while a length typed in bohr is 1.89
/// times what was meant: 1.30 lies between.
inline constexpr BondBand kBondBand{0.75, 1.30};

/// True for the metals of the d block (groups 3 to 12): Sc to Zn, Y to Cd, La and Hf to Hg.
bool isDBlockMetal(int atomicNumber);

/// The band for a bond between atoms of these atomic numbers.
BondBand bondBand(int atomicNumber, int otherAtomicNumber);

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

}  // namespace view
