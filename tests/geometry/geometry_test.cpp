#include "geometry/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using geometry::AtomRow;
using geometry::AtomTable;
using geometry::computeGeometry;
using geometry::kBohrRadius;
using geometry::kDegreesPerRadian;
using geometry::MoleculeInput;

static_assert(kBohrRadius == static_cast<double>(0.5291772f));
static_assert(kDegreesPerRadian == 180.0 / 3.1415927410125732);

struct Vec {
  double x, y, z;
};
Vec pos(const AtomRow& row) { return {row.x, row.y, row.z}; }
Vec sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double norm(Vec a) { return std::sqrt(dot(a, a)); }
double angleDeg(Vec a, Vec b) {
  return std::acos(dot(a, b) / (norm(a) * norm(b))) * 180.0 / std::numbers::pi;
}

// Rows 3-5 hang on row 1, rows 6-8 on row 2.
std::size_t ownA(std::size_t row) { return row < 5 ? 0 : 1; }

// Bond lengths and angles recovered from the coordinates: what a chemist would check.
TEST(ComputeGeometry, RecoversTheGivenBondsAndAngle) {
  struct Case {
    double aa, ab, angle;
  };
  for (const Case c : {Case{1.54, 1.09, 109.47}, Case{2.32, 2.02, 109.5}, Case{1.0, 3.0, 150.0},
                       Case{0.7, 1.5, 95.0}}) {
    SCOPED_TRACE(c.angle);
    const auto g = computeGeometry({6, 1, c.aa, c.ab, c.angle});
    const AtomTable& t = g.angstromTable;
    EXPECT_NEAR(norm(sub(pos(t[0]), pos(t[1]))), c.aa, 1e-12);
    EXPECT_DOUBLE_EQ(t[0].z + t[1].z, 0.0);  // A-A midpoint at the origin
    // The single-precision pi makes the angle larger by about 2.8e-8 of its excess over 90.
    const double piRatio = 3.1415927410125732 / std::numbers::pi;
    const double expectedAngle = 90.0 + (c.angle - 90.0) * piRatio;
    for (std::size_t b = 2; b < 8; ++b) {
      SCOPED_TRACE(b + 1);
      const Vec a = pos(t[ownA(b)]);
      const Vec other = pos(t[1 - ownA(b)]);
      EXPECT_NEAR(norm(sub(pos(t[b]), a)), c.ab, 1e-12);
      EXPECT_NEAR(angleDeg(sub(pos(t[b]), a), sub(other, a)), expectedAngle, 1e-9);
    }
    // Staggered: the two groups are images under inversion through the origin, bit for bit.
    for (auto [upper, lower] : {std::pair{2, 5}, std::pair{3, 7}, std::pair{4, 6}}) {
      EXPECT_EQ(t[upper].x, -t[lower].x);
      EXPECT_EQ(t[upper].y, -t[lower].y);
      EXPECT_EQ(t[upper].z, -t[lower].z);
    }
    // Azimuths 0, 120, 240 above; 180, 60, 300 below.
    const double azimuth[] = {0, 120, 240, 180, 60, 300};
    for (std::size_t b = 2; b < 8; ++b) {
      double phi = std::atan2(t[b].y, t[b].x) * 180.0 / std::numbers::pi;
      if (phi < -1e-9) phi += 360.0;
      EXPECT_NEAR(phi, azimuth[b - 2], 1e-9) << "row " << b + 1;
    }
  }
}

TEST(ComputeGeometry, AtomicNumbersAndClassesAreTheSameInBothTables) {
  const auto g = computeGeometry({14, 17, 2.32, 2.02, 109.5});
  for (const AtomTable* t : {&g.angstromTable, &g.bohrTable}) {
    for (std::size_t i = 0; i < 8; ++i) {
      EXPECT_EQ((*t)[i].atomicNumber, i < 2 ? 14 : 17);
      EXPECT_EQ((*t)[i].neq, i < 2 ? 1 : 2);
    }
  }
}

// The bohr table is formed from the inputs divided by the bohr radius, not from the
// angstrom coordinates; the reference ethane run (6, 1, 1.54, 1.09, 109.47) gives these
// ten-digit values.
TEST(ComputeGeometry, BohrValuesMatchTheReferenceEthaneRun) {
  const auto g = computeGeometry({6, 1, 1.54, 1.09, 109.47});
  const AtomTable& b = g.bohrTable;
  EXPECT_NEAR(b[0].z, 1.455089177, 5e-10);
  EXPECT_NEAR(b[2].x, 1.942014157, 5e-10);
  EXPECT_NEAR(b[2].z, 2.141648343, 5e-10);
  EXPECT_NEAR(b[3].x, -0.9710070783, 5e-11);
  EXPECT_NEAR(b[3].y, 1.681833594, 5e-10);
  EXPECT_EQ(b[0].z, (1.54 / kBohrRadius) * 0.5);
  const double theta = (109.47 - 90.0) / kDegreesPerRadian;
  EXPECT_EQ(b[2].z, (std::sin(theta) * 1.09) / kBohrRadius + b[0].z);
  const AtomTable& a = g.angstromTable;
  EXPECT_NEAR(a[2].x, 1.02767, 5e-6);
  EXPECT_NEAR(a[3].y, 0.88999, 5e-6);
  EXPECT_NEAR(a[2].z, 1.13331, 5e-6);
}

struct ZeroSign {
  std::size_t row;
  char axis;
  bool negative;
};
double cell(const AtomRow& r, char axis) { return axis == 'x' ? r.x : axis == 'y' ? r.y : r.z; }

void expectZeros(const AtomTable& t, std::initializer_list<ZeroSign> cells) {
  for (const ZeroSign c : cells) {
    const double v = cell(t[c.row - 1], c.axis);
    EXPECT_EQ(v, 0.0) << "row " << c.row << ' ' << c.axis;
    EXPECT_EQ(std::signbit(v), c.negative) << "row " << c.row << ' ' << c.axis;
  }
}

TEST(ComputeGeometry, SignsOfZeroFollowTheFormulas) {
  {
    SCOPED_TRACE("A-B distance zero: every B on its A");
    const auto g = computeGeometry({6, 1, 1.54, 0.0, 109.47});
    for (const AtomTable* t : {&g.angstromTable, &g.bohrTable}) {
      expectZeros(*t, {{1, 'x', false},
                       {1, 'y', false},
                       {2, 'x', false},
                       {2, 'y', false},
                       {3, 'x', false},
                       {3, 'y', false},
                       {4, 'x', true},
                       {4, 'y', false},
                       {5, 'x', true},
                       {5, 'y', true},
                       {6, 'x', true},
                       {6, 'y', false},
                       {7, 'x', false},
                       {7, 'y', false},
                       {8, 'x', false},
                       {8, 'y', true}});
      for (std::size_t i = 2; i < 8; ++i) EXPECT_EQ((*t)[i].z, (*t)[ownA(i)].z);
    }
  }
  {
    SCOPED_TRACE("A-A distance zero: both A at the origin");
    const auto g = computeGeometry({6, 1, 0.0, 1.09, 109.47});
    for (const AtomTable* t : {&g.angstromTable, &g.bohrTable}) {
      expectZeros(*t, {{1, 'z', false}, {2, 'z', true}});
      EXPECT_GT((*t)[2].z, 0.0);
      EXPECT_EQ((*t)[2].z, -(*t)[5].z);
    }
    const double theta = (109.47 - 90.0) / kDegreesPerRadian;
    EXPECT_EQ(g.angstromTable[2].z, std::sin(theta) * 1.09);
  }
  {
    SCOPED_TRACE("both distances negative zero");
    const auto g = computeGeometry({6, 1, -0.0, -0.0, 120.0});
    // h = -0: row 1 z is -0, row 2 z is +0; r = -0 flips the x signs of the B rows.
    expectZeros(g.angstromTable, {{1, 'z', true},
                                  {2, 'z', false},
                                  {3, 'x', true},
                                  {4, 'x', false},
                                  {6, 'x', false},
                                  {7, 'x', true}});
  }
}

TEST(ComputeGeometry, NegativeDistancesReflect) {
  const auto base = computeGeometry({6, 1, 1.54, 1.09, 109.47}).angstromTable;
  {
    SCOPED_TRACE("negative A-B: each B reflected through its own A");
    const auto t = computeGeometry({6, 1, 1.54, -1.09, 109.47}).angstromTable;
    for (std::size_t i = 2; i < 8; ++i) {
      const Vec d = sub(pos(t[i]), pos(t[ownA(i)]));
      const Vec d0 = sub(pos(base[i]), pos(base[ownA(i)]));
      EXPECT_DOUBLE_EQ(d.x, -d0.x);
      EXPECT_DOUBLE_EQ(d.y, -d0.y);
      EXPECT_NEAR(d.z, -d0.z, 1e-15);
    }
  }
  {
    SCOPED_TRACE("negative A-A: the A heights swap, each B keeps its offset");
    const auto t = computeGeometry({6, 1, -1.54, 1.09, 109.47}).angstromTable;
    EXPECT_EQ(t[0].z, base[1].z);
    EXPECT_EQ(t[1].z, base[0].z);
    for (std::size_t i = 2; i < 8; ++i) {
      const Vec d = sub(pos(t[i]), pos(t[ownA(i)]));
      const Vec d0 = sub(pos(base[i]), pos(base[ownA(i)]));
      EXPECT_EQ(d.x, d0.x);
      EXPECT_EQ(d.y, d0.y);
      EXPECT_NEAR(d.z, d0.z, 1e-15);
    }
    EXPECT_LT(t[2].z, t[5].z);  // the two B groups now point towards each other
  }
}

TEST(ComputeGeometry, AnglesNextToTheLimits) {
  {
    // Within about 2.5e-6 degrees of 180 the single-precision pi pushes theta past pi/2,
    // so row 3 lands a hair on the negative x side.
    const auto t = computeGeometry({6, 1, 1.54, 1.09, 179.999999}).angstromTable;
    EXPECT_LT(t[2].x, 0.0);
    EXPECT_GT(t[2].x, -1e-7);
    EXPECT_GT(t[5].x, 0.0);  // row 6 is its image through the origin
    EXPECT_NEAR(t[2].z - t[0].z, 1.09, 1e-12);
  }
  {
    const auto t = computeGeometry({6, 1, 1.54, 1.09, 179.99}).angstromTable;
    EXPECT_GT(t[2].x, 0.0);
  }
  {
    // Just above 90 the B atoms lie almost in the plane of their A.
    const auto t = computeGeometry({6, 1, 1.54, 1.09, 90.000001}).angstromTable;
    const double dz = t[2].z - t[0].z;
    EXPECT_GT(dz, 0.0);
    EXPECT_NEAR(dz, 1.09 * 1e-6 * std::numbers::pi / 180.0, 1e-15);
    EXPECT_NEAR(t[2].x, 1.09, 1e-12);
  }
}

TEST(ComputeGeometry, HugeDistancesOverflowOnlyInBohr) {
  const auto g = computeGeometry({6, 1, 1e308, 1.09, 109.47});
  EXPECT_TRUE(std::isfinite(g.angstromTable[0].z));
  EXPECT_EQ(g.bohrTable[0].z, INFINITY);
  EXPECT_EQ(g.bohrTable[1].z, -INFINITY);
  EXPECT_EQ(g.bohrTable[5].z, -INFINITY);
  EXPECT_TRUE(std::isfinite(g.bohrTable[2].x));
}

}  // namespace
