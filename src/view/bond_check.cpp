// The bond-length check against the covalent radii.
#include "view/bond_check.h"

#include "view/element.h"
#include "view/fixed_text.h"
#include "view/molecule_summary.h"

namespace view {

std::vector<BondWarning> implausibleBonds(const ViewAtoms& atoms) {
  std::vector<BondWarning> warnings;
  for (const Bond& bond : kBonds) {
    const Element& from = element(atoms[bond.from].atomicNumber);
    const Element& to = element(atoms[bond.to].atomicNumber);
    double bondLength = length(position(atoms[bond.to]) - position(atoms[bond.from]));
    double expected = from.covalentRadius + to.covalentRadius;
    double ratio = bondLength / expected;
    if (ratio >= kShortestPlausibleBond && ratio <= kLongestPlausibleBond) continue;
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

std::string warningText(const BondWarning& warning, std::string_view dash, std::string_view unit) {
  std::string bond = std::string(warning.from).append(dash).append(warning.to);
  std::string text = warning.count == 1
                         ? bond + " bond is "
                         : std::to_string(warning.count) + " " + bond + " bonds are ";
  text.append(fixedText(warning.length, 3)).append(unit);
  text += warning.length < warning.expected ? ", far shorter than the " : ", far longer than the ";
  text.append(fixedText(warning.expected, 3)).append(unit);
  text += warning.count == 1 ? " its covalent radii give" : " their covalent radii give";
  return text;
}

}  // namespace view
