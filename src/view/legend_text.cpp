// Legend sentences shared by the picture and the page.
#include "view/legend_text.h"

#include <cmath>

#include "view/element.h"
#include "view/fixed_text.h"

namespace view {

std::string atomChain(const ViewAtoms& atoms, std::initializer_list<std::size_t> indices,
                      std::string_view dash) {
  std::string chain;
  for (std::size_t index : indices) {
    // The dash goes only between symbols: {2, 0, 3} gives three symbols and two dashes.
    if (!chain.empty()) chain.append(dash);
    chain.append(element(atoms[index].atomicNumber).symbol);
  }
  return chain;
}

std::string degreesText(double value) {
  // Infinite values go on to fixedText and print as "inf" or "-inf" followed by the sign.
  return std::isnan(value) ? std::string("undefined") : fixedText(value, 2) + "\xC2\xB0";
}

}  // namespace view
