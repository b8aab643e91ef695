// A point or direction in space, in angstrom or as a unit vector, and the arithmetic the
// geometry of the molecule and its pictures is written in.
#pragma once

namespace view {

struct Vector3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

Vector3 operator-(const Vector3& a, const Vector3& b);
double dot(const Vector3& a, const Vector3& b);
Vector3 cross(const Vector3& a, const Vector3& b);
double length(const Vector3& a);
Vector3 plus(const Vector3& a, const Vector3& b);
Vector3 scaled(const Vector3& a, double factor);
/// `a` scaled to length 1; `a` must not be zero.
Vector3 unit(const Vector3& a);

}  // namespace view
