// The arithmetic of three-dimensional vectors.
#include "view/vector3.h"

#include <cmath>

namespace view {

Vector3 operator-(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The square root of the vector's dot product with itself.
double length(const Vector3& a) { return std::sqrt(dot(a, a)); }
Vector3 plus(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3 scaled(const Vector3& a, double factor) {
  return {a.x * factor, a.y * factor, a.z * factor};
}
// A zero vector divides by zero, which gives infinite or NaN components and not an error.
Vector3 unit(const Vector3& a) { return scaled(a, 1.0 / length(a)); }

}  // namespace view
