#include "recio/square_root.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "support/child_process.h"

namespace {

// Zero, the root the geometry takes and the edges of the range give the correctly rounded
// root, bit for bit; minus zero is not negative.
TEST(SquareRoot, NonNegativeArgumentsGiveTheCorrectlyRoundedRoot) {
  const double cases[] = {0.0,
                          -0.0,
                          3.0,
                          4.0,
                          2.0,
                          std::numeric_limits<double>::denorm_min(),
                          std::numeric_limits<double>::max(),
                          std::numeric_limits<double>::infinity()};
  for (const double x : cases) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(recio::squareRoot(x)),
              std::bit_cast<std::uint64_t>(std::sqrt(x)))
        << x;
  }
  EXPECT_EQ(recio::squareRoot(3.0), 1.7320508075688772);
}

// A negative argument, however small, ends the run with LI-03 and status 1.
TEST(SquareRoot, NegativeArgumentIsLI03) {
  for (const double x : {-1.0, -std::numeric_limits<double>::denorm_min(),
                         -std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(x);
    support::ScratchDir dir;
    const auto run = support::runProgramInChild(dir.path(), "", [x] {
      volatile double root = recio::squareRoot(x);
      (void)root;
      recio::endProgram();
    });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "*ERR* LI-03 square root of a negative number\r\n");
    EXPECT_EQ(run.err, "");
  }
}

}  // namespace
