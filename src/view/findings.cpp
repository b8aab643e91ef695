// The checks of a geometry, each made once, and their sentences.
#include "view/findings.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "view/bond_check.h"
#include "view/element.h"
#include "view/fixed_text.h"

namespace view {
namespace {

std::string_view symbol(const ViewAtom& atom) { return element(atom.atomicNumber).symbol; }

/// Counts one instance into the finding of its kind, elements and printed value, or starts one.
void count(std::vector<Finding>& findings, FindingKind kind, std::string_view atom,
           std::string_view other, double value, double reference, int decimals) {
  for (Finding& finding : findings)
    if (finding.kind == kind && finding.atom == atom && finding.other == other &&
        fixedText(finding.value, decimals) == fixedText(value, decimals)) {
      ++finding.count;
      return;
    }
  findings.push_back({kind, atom, other, 1, value, reference, true});
}

/// The contacts, or the coinciding pairs among them, as one finding counted from the closest.
void addPairs(std::vector<Finding>& findings, const ViewAtoms& atoms,
              const MoleculeSummary& summary, FindingKind kind) {
  std::vector<const Contact*> pairs;
  for (const Contact& contact : summary.contacts)
    if (coincide(contact) == (kind == FindingKind::Coinciding)) pairs.push_back(&contact);
  if (pairs.empty()) return;
  // The first in file order among equals, as the summary's closest pair.
  const Contact& closest = **std::min_element(
      pairs.begin(), pairs.end(),
      [](const Contact* a, const Contact* b) { return a->distance < b->distance; });
  Finding finding{kind,
                  symbol(atoms[closest.pair[0]]),
                  symbol(atoms[closest.pair[1]]),
                  static_cast<int>(pairs.size()),
                  closest.distance,
                  closest.radiiSum};
  for (const Contact* pair : pairs)
    finding.allAlike = finding.allAlike &&
                       fixedText(pair->distance, 3) == fixedText(finding.value, 3) &&
                       fixedText(pair->radiiSum, 3) == fixedText(finding.reference, 3);
  findings.push_back(finding);
}

std::string plural(int count, std::string_view one, std::string_view many) {
  return count == 1 ? std::string(one) : std::to_string(count) + " " + std::string(many);
}

}  // namespace

bool coincide(const Contact& contact) {
  return roundedValue(contact.distance, 3) < kCoincidingDistance;
}

Examination examine(const ViewAtoms& atoms) {
  Examination result{summarize(atoms), {}};
  std::vector<Finding>& findings = result.findings;
  for (const BondWarning& bond : implausibleBonds(atoms))
    findings.push_back(
        {FindingKind::Bond, bond.from, bond.to, bond.count, bond.length, bond.expected, true});
  addPairs(findings, atoms, result.summary, FindingKind::Coinciding);
  addPairs(findings, atoms, result.summary, FindingKind::Contact);
  // Each A with the other A and its own three B: atoms 1 with 2 and 3 to 5, 2 with 1 and 6 to 8.
  constexpr std::array<std::array<std::size_t, 5>, 2> kGroups{{{0, 1, 2, 3, 4}, {1, 0, 5, 6, 7}}};
  std::vector<Finding> crowded;
  for (const auto& group : kGroups) {
    Vector3 a = position(atoms[group[0]]), otherA = position(atoms[group[1]]);
    for (std::size_t k = 2; k < 5; ++k) {
      const ViewAtom& b = atoms[group[k]];
      double angle = angleDegrees(otherA, a, position(b));
      // Decided on the angle as printed: one that reads 90.00 is as wrong as the rule says.
      if (!std::isnan(angle) && roundedValue(angle, 2) <= kWrongSideAngle)
        count(findings, FindingKind::WrongSide, symbol(b), symbol(atoms[group[0]]), angle,
              kWrongSideAngle, 2);
      for (std::size_t l = k + 1; l < 5; ++l) {
        double between = angleDegrees(position(b), a, position(atoms[group[l]]));
        if (!std::isnan(between) && roundedValue(between, 2) < kCrowdedAngle)
          count(crowded, FindingKind::Crowded, symbol(b), symbol(atoms[group[0]]), between,
                kCrowdedAngle, 2);
      }
    }
  }
  findings.insert(findings.end(), crowded.begin(), crowded.end());
  return result;
}

std::string findingText(const Finding& f, const Wording& w) {
  const std::string atom(f.atom), other(f.other);
  auto length = [&](double value) { return fixedText(value, 3).append(w.angstrom); };
  auto angle = [&](double value, int decimals) {
    return fixedText(value, decimals).append(w.degrees);
  };
  const std::string pair = atom + std::string(w.notBonded) + other;
  switch (f.kind) {
    case FindingKind::Bond: {
      std::string bond = atom + std::string(w.dash) + other;
      return plural(f.count, bond + " bond is", bond + " bonds are") + " " + length(f.value) +
             (f.value < f.reference ? ", far shorter than the " : ", far longer than the ") +
             length(f.reference) +
             (f.count == 1 ? " its covalent radii give" : " their covalent radii give");
    }
    case FindingKind::Coinciding:
      return std::to_string(f.count) + " " + pair +
             (f.count == 1 ? " pair coincides" : " pairs coincide") +
             (f.allAlike ? ", " : ", the closest ") + length(f.value) + " apart";
    case FindingKind::Contact:
      return std::to_string(f.count) + " " + pair + (f.count == 1 ? " contact" : " contacts") +
             (f.allAlike ? " at " : ", the closest at ") + length(f.value) + ", under the " +
             length(f.reference) + " radii sum";
    case FindingKind::WrongSide:
      return plural(f.count, atom + " atom is", atom + " atoms are") + " on the wrong side of " +
             (f.count == 1 ? "its " : "their ") + other + " atom, the " + other +
             std::string(w.dash) + other + std::string(w.dash) + atom + " angle is " +
             angle(f.value, 2) + ", not over " + angle(f.reference, 0);
    case FindingKind::Crowded: {
      std::string chain = atom + std::string(w.dash) + other + std::string(w.dash) + atom;
      return plural(f.count, chain + " angle is", chain + " angles are") + " " + angle(f.value, 2) +
             ", under the " + angle(f.reference, 0) + " below which the " + atom +
             " atoms crowd together";
    }
  }
  return {};
}

const Finding* closestFinding(const std::vector<Finding>& findings) {
  for (FindingKind kind : {FindingKind::Coinciding, FindingKind::Contact})
    for (const Finding& finding : findings)
      if (finding.kind == kind) return &finding;
  return nullptr;
}

}  // namespace view
