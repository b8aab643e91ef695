// Formula and internal coordinates recovered from the Cartesian table.
#include "view/molecule_summary.h"

#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <vector>

#include "view/element.h"
#include "view/fixed_text.h"

namespace view {

Vector3 position(const ViewAtom& atom) { return {atom.x, atom.y, atom.z}; }

std::string hillFormula(const ViewAtoms& atoms) {
  std::map<std::string_view, int> counts;
  for (const ViewAtom& atom : atoms) ++counts[element(atom.atomicNumber).symbol];
  std::vector<std::string_view> order;
  bool hasCarbon = counts.count("C") != 0;
  if (hasCarbon) {
    order.push_back("C");
    if (counts.count("H")) order.push_back("H");
  }
  for (const auto& [symbol, count] : counts)
    if (!hasCarbon || (symbol != "C" && symbol != "H")) order.push_back(symbol);
  std::string formula;
  for (std::string_view symbol : order) {
    formula += symbol;
    if (counts[symbol] > 1) formula += std::to_string(counts[symbol]);
  }
  return formula;
}

double angleDegrees(const Vector3& a, const Vector3& vertex, const Vector3& b) {
  Vector3 toA = a - vertex, toB = b - vertex;
  if (length(toA) == 0.0 || length(toB) == 0.0) return std::numeric_limits<double>::quiet_NaN();
  // atan2 of |a x b| and a.b keeps its precision near 0 and 180 degrees, where acos does not.
  return std::atan2(length(cross(toA, toB)), dot(toA, toB)) * 180.0 / std::numbers::pi;
}

double dihedralDegrees(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) {
  Vector3 b1 = b - a, b2 = c - b, b3 = d - c;
  Vector3 n1 = cross(b1, b2), n2 = cross(b2, b3);
  double axis = length(b2);
  if (length(n1) == 0.0 || length(n2) == 0.0 || axis == 0.0)
    return std::numeric_limits<double>::quiet_NaN();
  // The sign comes from the turn about b2, so both sides of the eclipsed form are told apart.
  double sine = dot(cross(n1, n2), b2) / axis;
  double result = std::atan2(sine, dot(n1, n2)) * 180.0 / std::numbers::pi;
  // Opposite atoms are 180 degrees apart whichever side rounding leaves them on.
  if (result < -179.995) result += 360.0;
  return result == 0.0 ? 0.0 : result;
}

MoleculeSummary summarize(const ViewAtoms& atoms) {
  MoleculeSummary summary;
  summary.formula = hillFormula(atoms);
  Vector3 a1 = position(atoms[0]), a2 = position(atoms[1]);
  summary.distanceAA = length(a2 - a1);
  summary.distanceAB = length(position(atoms[2]) - a1);
  summary.angleAAB = angleDegrees(a2, a1, position(atoms[2]));
  summary.angleBAB = angleDegrees(position(atoms[2]), a1, position(atoms[3]));
  summary.dihedralBAAB = dihedralDegrees(position(atoms[2]), a1, a2, position(atoms[5]));
  summary.distanceBB = std::numeric_limits<double>::infinity();
  for (std::size_t i = 2; i < atoms.size(); ++i)
    for (std::size_t j = i + 1; j < atoms.size(); ++j) {
      double d = length(position(atoms[j]) - position(atoms[i]));
      double radiiSum = element(atoms[i].atomicNumber).covalentRadius +
                        element(atoms[j].atomicNumber).covalentRadius;
      // Decided on the lengths as printed: a distance and a sum that read alike are no overlap.
      if (roundedValue(d, 3) < roundedValue(radiiSum, 3))
        summary.contacts.push_back({{i, j}, d, radiiSum});
      if (d < summary.distanceBB) {
        summary.distanceBB = d;
        summary.closestBB = {i, j};
        summary.contactBB = radiiSum;
      }
    }
  summary.tooCloseBB = !summary.contacts.empty();
  return summary;
}

}  // namespace view
