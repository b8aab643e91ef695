// The program's control flow: connect the two files, ask the five questions, write.
#pragma once

#include "geometry/geometry.h"
#include "geometry/variant.h"

namespace geometry {

/// The accepted ranges. The printed texts say "(1 < Z < 94)", but 1 and 94 have always
/// been accepted, and users' scripts rely on that.
constexpr bool isAcceptedAtomicNumber(std::int32_t z) { return z > 0 && z <= 94; }
/// Strictly between 90 and 180 degrees; a value that is not a number fails both tests.
constexpr bool isAcceptedAngle(double degrees) { return degrees > 90.0 && degrees < 180.0; }

/// One whole run of the program for `variant`: returns after both files have been
/// handed all their records; ending the run is the caller's.
void runDialogue(const BuildVariant& variant);

}  // namespace geometry
