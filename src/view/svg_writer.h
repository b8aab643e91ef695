// A ball-and-stick picture of the molecule as a self-contained SVG document.
#pragma once

#include <string>
#include <string_view>

#include "view/atom_table.h"
#include "view/findings.h"
#include "view/vector3.h"

namespace view {

/// From the viewer's side, a little off the A-A axis and between two B atoms of the near
/// group: the staggered B atoms fan out around the two A atoms, which do not hide each other.
inline constexpr Vector3 kDefaultView{0.5, 0.36, 0.85};

/// The molecule seen from direction `view` (pointing from the molecule to the viewer, any
/// length but not zero), projected orthographically and painted back to front, with a legend
/// holding the formula, the A-A and A-B distances, the A-A-B and B-A-B angles, the
/// B-A-A-B dihedral, the closest B atoms (every pair too close joined by a dashed line, atoms
/// that coincide ringed) and a warning for each of the examination's findings. `sourceName` is
/// shown as it is given.
std::string svgText(const ViewAtoms& atoms, const Examination& examination,
                    std::string_view sourceName, Vector3 view);

}  // namespace view
