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
    if (!chain.empty()) chain.append(dash);
    chain.append(element(atoms[index].atomicNumber).symbol);
  }
  return chain;
}

std::string degreesText(double value) {
  return std::isnan(value) ? std::string("undefined") : fixedText(value, 2) + "\xC2\xB0";
}

std::string closestText(const ViewAtoms& atoms, const MoleculeSummary& summary,
                        std::string_view angstrom) {
  std::string closest = fixedText(summary.distanceBB, 3);
  if (summary.contacts.empty()) return closest.append(angstrom);
  bool allAlike = true;
  for (const Contact& contact : summary.contacts)
    allAlike = allAlike && fixedText(contact.distance, 3) == closest &&
               fixedText(contact.radiiSum, 3) == fixedText(summary.contactBB, 3);
  const auto [i, j] = summary.closestBB;
  std::size_t count = summary.contacts.size();
  std::string text = std::to_string(count) + " " + atomChain(atoms, {i, j}, kNotBonded) +
                     (count == 1 ? " contact" : " contacts");
  text += allAlike ? " at " : ", the closest at ";
  text.append(closest).append(angstrom);
  text.append(", under the ").append(fixedText(summary.contactBB, 3)).append(angstrom);
  return text.append(" radii sum");
}

}  // namespace view
