// The molecule as one self-contained web page that the reader turns by hand.
#pragma once

#include <string>
#include <string_view>

#include "view/atom_table.h"
#include "view/findings.h"
#include "view/vector3.h"

namespace view {

/// A page that needs nothing but itself: markup, style, script and the atoms all inline, and
/// nothing fetched. It draws the balls and sticks of the SVG picture as first seen from
/// direction `view`, turns them under the pointer and the arrow keys, names an atom and its
/// coordinates under the pointer, and gives the legend of the SVG picture: lengths, angles,
/// the closest B atoms (every pair closer than their covalent radii allow is counted there
/// and listed in the data as "contacts", those that coincide also as "coinciding") and a
/// warning for each other finding of `examination`. The
/// table of the eight atoms follows; the script measures, turns to the standard views and
/// saves the view. Its policy lets nothing run but its own style and script, named by the
/// digests computed when the program was built. `sourceName` is shown as it is given.
std::string htmlText(const ViewAtoms& atoms, const Examination& examination,
                     std::string_view sourceName, Vector3 view);

}  // namespace view
