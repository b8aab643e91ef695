// The square root with its argument checked first.
#pragma once

namespace recio {

/// The correctly rounded square root of `x`. A negative argument is LI-03, reported like
/// any other run-time failure; should the report return (an interrupt pending inside a
/// statement ends that statement first), the result is a NaN.
double squareRoot(double x);

}  // namespace recio
