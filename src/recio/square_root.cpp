// The square root of the geometry: a negative argument is a reported failure, not a NaN.
#include "recio/square_root.h"

#include <cmath>
#include <limits>

#include "recio/error.h"

namespace recio {

double squareRoot(double x) {
  // Minus zero is not negative: its root is minus zero, as IEEE arithmetic gives it.
  if (x < 0.0) {
    raiseRunTimeError(ErrorCode::kLI03);
    return std::numeric_limits<double>::quiet_NaN();
  }
  return std::sqrt(x);
}

}  // namespace recio
