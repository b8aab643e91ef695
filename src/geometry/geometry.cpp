// The eight atoms placed from the five answers, in angstrom and in bohr.
#include "geometry/geometry.h"

#include <cmath>

#include "recio/square_root.h"

namespace geometry {

namespace {

static_assert(kBohrRadius == static_cast<double>(0.5291772f),
              "the bohr radius is the single-precision 0.5291772, widened");
static_assert(kDegreesPerRadian == 180.0 / static_cast<double>(3.14159265358979f),
              "degrees per radian use the single-precision pi");

// The same shape in either unit: h is half the A-A distance, r the distance of each B
// from the axis and dz its height over (or under) its own A.
void fillCoordinates(AtomTable& table, double h, double r, double dz, double q) {
  const double rHalf = r * 0.5;
  const double rq = r * q;
  const double upperZ = dz + h;
  const double lowerZ = (-h) - dz;
  table[0].x = 0.0;
  table[0].y = 0.0;
  table[0].z = h;
  table[1].x = 0.0;
  table[1].y = 0.0;
  table[1].z = -h;
  table[2].x = r;
  table[2].y = 0.0;
  table[2].z = upperZ;
  table[3].x = -rHalf;
  table[3].y = rq;
  table[3].z = upperZ;
  table[4].x = -rHalf;
  table[4].y = -rq;
  table[4].z = upperZ;
  table[5].x = -r;
  table[5].y = 0.0;
  table[5].z = lowerZ;
  table[6].x = rHalf;
  table[6].y = rq;
  table[6].z = lowerZ;
  table[7].x = rHalf;
  table[7].y = -rq;
  table[7].z = lowerZ;
}

void fillAtoms(AtomTable& table, const MoleculeInput& input) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    const bool central = i < 2;
    table[i].atomicNumber = central ? input.atomicNumberA : input.atomicNumberB;
    table[i].neq = central ? 1 : 2;
  }
}

}  // namespace

Geometry computeGeometry(const MoleculeInput& input) {
  // The order of the operations is part of the result: the bohr values are formed from
  // the angstrom inputs, never from angstrom coordinates, so the last bits match the
  // files other programs have always read.
  const double dAAb = input.distanceAA / kBohrRadius;
  const double theta = (input.angleAAB - 90.0) / kDegreesPerRadian;
  const double q = recio::squareRoot(3.0) * 0.5;
  const double dz = std::sin(theta) * input.distanceAB;
  const double r = std::cos(theta) * input.distanceAB;
  const double dzb = dz / kBohrRadius;
  const double rb = r / kBohrRadius;

  Geometry result;
  fillAtoms(result.angstromTable, input);
  fillAtoms(result.bohrTable, input);
  fillCoordinates(result.angstromTable, input.distanceAA * 0.5, r, dz, q);
  fillCoordinates(result.bohrTable, dAAb * 0.5, rb, dzb, q);
  return result;
}

}  // namespace geometry
