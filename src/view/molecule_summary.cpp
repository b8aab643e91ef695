// Formula and internal coordinates recovered from the Cartesian table.
#include "view/molecule_summary.h"

#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <vector>

#include "view/element.h"

namespace view {

Vector3 position(const ViewAtom& atom) { return {atom.x, atom.y, atom.z}; }
Vector3 operator-(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double length(const Vector3& a) { return std::sqrt(dot(a, a)); }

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

MoleculeSummary summarize(const ViewAtoms& atoms) {
  MoleculeSummary summary;
  summary.formula = hillFormula(atoms);
  Vector3 toA = position(atoms[1]) - position(atoms[0]);
  Vector3 toB = position(atoms[2]) - position(atoms[0]);
  summary.distanceAA = length(toA);
  summary.distanceAB = length(toB);
  if (summary.distanceAA == 0.0 || summary.distanceAB == 0.0) {
    summary.angleAAB = std::numeric_limits<double>::quiet_NaN();
  } else {
    // atan2 of |a x b| and a.b keeps its precision near 0 and 180 degrees, where acos does not.
    summary.angleAAB =
        std::atan2(length(cross(toA, toB)), dot(toA, toB)) * 180.0 / std::numbers::pi;
  }
  summary.distanceBB = std::numeric_limits<double>::infinity();
  for (int i = 2; i < 8; ++i)
    for (int j = i + 1; j < 8; ++j) {
      double d = length(position(atoms[j]) - position(atoms[i]));
      if (d < summary.distanceBB) {
        summary.distanceBB = d;
        summary.closestBB = {i, j};
      }
    }
  const auto [first, second] = summary.closestBB;
  summary.contactBB = element(atoms[first].atomicNumber).covalentRadius +
                      element(atoms[second].atomicNumber).covalentRadius;
  summary.tooCloseBB = summary.distanceBB < summary.contactBB;
  return summary;
}

}  // namespace view
