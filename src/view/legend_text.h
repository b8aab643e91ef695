// The sentences the picture's legend and the page's legend share, so both say the same.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "view/atom_table.h"
#include "view/molecule_summary.h"

namespace view {

/// "C–C–H", "H–C–H", "H–C–C–H": the symbols of atoms given by index, joined by the dash.
std::string atomChain(const ViewAtoms& atoms, std::initializer_list<std::size_t> indices,
                      std::string_view dash);

/// A degree value with two decimals and the degree sign, "undefined" for NaN.
std::string degreesText(double value);

/// Three middle dots: two atoms that are not bonded.
inline constexpr std::string_view kNotBonded = "\xC2\xB7\xC2\xB7\xC2\xB7";

}  // namespace view
