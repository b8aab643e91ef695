// Orthographic projection of the molecule onto the picture, and the order to paint it in.
#include "view/svg_projection.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "view/ball_style.h"
#include "view/molecule_summary.h"

namespace view {
namespace {

/// The extent of the balls across the view, in angstrom.
struct Bounds {
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
};

Bounds ballBounds(const ViewAtoms& atoms, const PictureProjection& p) {
  Bounds b;
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    Vector3 at = position(atoms[i]);
    double sx = dot(at, p.right), sy = dot(at, p.up), r = ballRadius(atoms[i].atomicNumber);
    b.minX = i == 0 ? sx - r : std::min(b.minX, sx - r);
    b.maxX = i == 0 ? sx + r : std::max(b.maxX, sx + r);
    b.minY = i == 0 ? sy - r : std::min(b.minY, sy - r);
    b.maxY = i == 0 ? sy + r : std::max(b.maxY, sy + r);
  }
  return b;
}

}  // namespace

PictureProjection fitPicture(const ViewAtoms& atoms, Vector3 view) {
  PictureProjection p;
  p.toward = unit(view);
  // Keep the molecule's axis upright on the page unless we look along it.
  Vector3 reference{0.0, 0.0, 1.0};
  if (std::abs(dot(reference, p.toward)) > 0.999) reference = {0.0, 1.0, 0.0};
  p.right = unit(cross(reference, p.toward));
  p.up = cross(p.toward, p.right);
  Bounds b = ballBounds(atoms, p);
  p.scale = std::min((kSvgWidth - 2 * kPictureMargin) / (b.maxX - b.minX),
                     (kPictureHeight - 2 * kPictureMargin) / (b.maxY - b.minY));
  p.centreX = (b.minX + b.maxX) / 2;
  p.centreY = (b.minY + b.maxY) / 2;
  return p;
}

PagePoint toPage(const PictureProjection& p, const Vector3& at) {
  return {kSvgWidth / 2.0 + (dot(at, p.right) - p.centreX) * p.scale,
          kPictureHeight / 2.0 - (dot(at, p.up) - p.centreY) * p.scale};
}

std::vector<Primitive> depthOrder(const ViewAtoms& atoms, const PictureProjection& p) {
  std::vector<Primitive> order;
  for (std::size_t i = 0; i < atoms.size(); ++i)
    order.push_back({dot(position(atoms[i]), p.toward), i, std::nullopt});
  // A half stick lies as deep as its middle, a quarter of the bond from its own ball.
  for (const Bond& bond : kBonds)
    for (auto [from, to] : {std::pair{bond.from, bond.to}, std::pair{bond.to, bond.from}}) {
      Vector3 a = position(atoms[from]), b = position(atoms[to]);
      order.push_back({dot(scaled(plus(scaled(a, 3), b), 0.25), p.toward), from, to});
    }
  std::stable_sort(order.begin(), order.end(),
                   [](const Primitive& a, const Primitive& b) { return a.depth < b.depth; });
  return order;
}

}  // namespace view
