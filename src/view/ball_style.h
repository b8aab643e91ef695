// How a ball-and-stick drawing paints an atom: ball size, colours and their shading.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "view/atom_table.h"

namespace view {

/// Half the thickness of a stick, in angstrom.
inline constexpr double kStickRadius = 0.07;

/// Balls smaller than the covalent radius, so that the sticks between them stay visible.
double ballRadius(int atomicNumber);

/// "#rrggbb" for a 0xRRGGBB colour.
std::string hexColour(std::uint32_t rgb);

/// Each channel moved towards `target` (0 black, 255 white) by `amount` (0 to 1).
std::uint32_t blend(std::uint32_t rgb, int target, double amount);

/// True when white text reads better on this colour than black.
bool isDark(std::uint32_t rgb);

/// The SVG gradient that shades a ball of this element, with the id "ball-" and its symbol:
/// a highlight near the upper left, the element's own colour, a darker rim.
std::string ballGradient(std::string_view symbol, std::uint32_t colour);

/// One ball gradient for each element among the atoms, in the order they first appear, each
/// on a line of its own: the shading that both the SVG picture and the web page use.
std::string ballGradients(const ViewAtoms& atoms);

/// The darker colour of a ball's outline and of its sticks' edges.
std::uint32_t outlineColour(std::uint32_t colour);

}  // namespace view
