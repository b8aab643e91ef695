#include "geometry/dialogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using geometry::isAcceptedAngle;
using geometry::isAcceptedAtomicNumber;

TEST(Dialogue, AtomicNumbersFromOneToNinetyFourAreAccepted) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  for (std::int32_t z : {1, 2, 93, 94}) EXPECT_TRUE(isAcceptedAtomicNumber(z)) << z;
  for (std::int32_t z : {kMin, -1, 0, 95, kMax}) EXPECT_FALSE(isAcceptedAtomicNumber(z)) << z;
}

TEST(Dialogue, AngleMustLieStrictlyBetweenNinetyAndOneEighty) {
  const double inf = std::numeric_limits<double>::infinity();
  for (double a : {std::nextafter(90.0, inf), 109.47, std::nextafter(180.0, 0.0)}) {
    EXPECT_TRUE(isAcceptedAngle(a)) << a;
  }
  for (double a : {90.0, 180.0, std::nextafter(90.0, 0.0), std::nextafter(180.0, inf), 0.0, -0.0,
                   -109.47, 270.0, inf, -inf, std::nan("")}) {
    EXPECT_FALSE(isAcceptedAngle(a)) << a;
  }
}

}  // namespace
