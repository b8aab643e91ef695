// The molecule painted as SVG markup: balls, sticks and the lines that mark atoms too close.
#pragma once

#include <string>

#include "view/atom_table.h"
#include "view/molecule_summary.h"
#include "view/svg_projection.h"

namespace view {

/// The balls and sticks back to front, then a dashed red line over every contact of `summary`
/// and a dashed red ring round every pair that coincides.
std::string moleculeMarkup(const ViewAtoms& atoms, const MoleculeSummary& summary,
                           const PictureProjection& projection);

}  // namespace view
