// The bond-length check against the covalent radii.
#include "view/bond_check.h"

#include "view/element.h"
#include "view/fixed_text.h"
#include "view/molecule_summary.h"

namespace view {

bool isDBlockMetal(int z) {
  return (z >= 21 && z <= 30) || (z >= 39 && z <= 48) || z == 57 || (z >= 72 && z <= 80);
}

BondBand bondBand(int atomicNumber, int otherAtomicNumber) {
  return isDBlockMetal(atomicNumber) && isDBlockMetal(otherAtomicNumber) ? kMetalMetalBand
                                                                         : kBondBand;
}

std::vector<BondWarning> implausibleBonds(const ViewAtoms& atoms) {
  std::vector<BondWarning> warnings;
  for (const Bond& bond : kBonds) {
    const ViewAtom &first = atoms[bond.from], &second = atoms[bond.to];
    const Element& from = element(first.atomicNumber);
    const Element& to = element(second.atomicNumber);
    double bondLength = length(position(second) - position(first));
    double expected = from.covalentRadius + to.covalentRadius;
    double ratio = bondLength / expected;
    BondBand band = bondBand(first.atomicNumber, second.atomicNumber);
    if (ratio >= band.shortest && ratio <= band.longest) continue;
    bool counted = false;
    // Grouped as they are printed, so that two lines never read the same.
    for (BondWarning& warning : warnings)
      if (warning.from == from.symbol && warning.to == to.symbol &&
          fixedText(warning.length, 3) == fixedText(bondLength, 3)) {
        ++warning.count;
        counted = true;
      }
    if (!counted) warnings.push_back({from.symbol, to.symbol, 1, bondLength, expected});
  }
  return warnings;
}

}  // namespace view
