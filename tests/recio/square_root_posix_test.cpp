#include "recio/square_root.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "recio/statement.h"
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

// Inside a statement the failure ends that statement: nothing after the root runs. With
// a keyboard interrupt waiting, the statement finishes first and its end reports the
// interrupt, so the root gives back a NaN and the statement goes on.
TEST(SquareRoot, NegativeArgumentInsideAStatement) {
  struct Case {
    bool interruptPending;
    const char* out;
    const char* err;
  };
  const Case cases[] = {
      {false, "*ERR* LI-03 square root of a negative number\r\n", ""},
      {true, "*ERR* LI-03 square root of a negative number\r\n*ERR* KO-05 keyboard interrupt\r\n",
       "NaN, went on\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interruptPending ? "interrupt pending" : "no interrupt");
    support::ScratchDir dir;
    const auto run = support::runProgramInChild(dir.path(), "", [&c] {
      recio::runFlags().interruptPending = c.interruptPending;
      recio::runStatement([] {
        const double root = recio::squareRoot(-1.0);
        if (std::isnan(root)) (void)!write(2, "NaN, went on\n", 13);
      });
      std::abort();  // not reached: the statement's end unwinds the program
    });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
}

}  // namespace
