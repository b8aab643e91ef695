// Where the picture puts each atom: the view's axes, the fit to the page, the depth order.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "view/atom_table.h"
#include "view/vector3.h"

namespace view {

/// The picture is this wide; its height grows with the legend's warnings.
inline constexpr int kSvgWidth = 480;
/// The molecule is drawn in the top part, this high; the legend takes the rest.
inline constexpr double kPictureHeight = 392.0;
/// Kept clear around the molecule, and at the legend's left and right.
inline constexpr double kPictureMargin = 24.0;

/// A point of the page, in its units, y downwards.
struct PagePoint {
  double x = 0.0;
  double y = 0.0;
};

/// An orthographic view scaled so that every ball fits the picture with its margin.
struct PictureProjection {
  Vector3 right, up, toward;  ///< orthonormal; `toward` points at the viewer
  double scale = 1.0;         ///< page units per angstrom
  double centreX = 0.0;       ///< angstrom along `right`, shown at the picture's middle
  double centreY = 0.0;       ///< angstrom along `up`
};

/// The molecule seen from direction `view` (any length but not zero), as large as it fits.
PictureProjection fitPicture(const ViewAtoms& atoms, Vector3 view);

PagePoint toPage(const PictureProjection& projection, const Vector3& at);

/// One thing to paint: a ball, or the half of a stick that belongs to one ball.
struct Primitive {
  double depth;  ///< towards the viewer
  std::size_t atom;
  std::optional<std::size_t> other;  ///< the atom at the stick's far end; none for a ball
};

/// The balls and the half sticks from the farthest to the nearest; ties keep the order of the
/// atoms, then of the bonds.
std::vector<Primitive> depthOrder(const ViewAtoms& atoms, const PictureProjection& projection);

}  // namespace view
