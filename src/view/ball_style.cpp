// Ball sizes and shading shared by every picture of the molecule.
#include "view/ball_style.h"

#include <algorithm>

#include "view/element.h"

namespace view {

double ballRadius(int atomicNumber) { return 0.16 + 0.3 * element(atomicNumber).covalentRadius; }

std::string hexColour(std::uint32_t rgb) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string text = "#";
  for (int shift = 20; shift >= 0; shift -= 4) text += kDigits[(rgb >> shift) & 0xF];
  return text;
}

std::uint32_t blend(std::uint32_t rgb, int target, double amount) {
  std::uint32_t result = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    int channel = static_cast<int>((rgb >> shift) & 0xFF);
    int mixed = static_cast<int>(channel + (target - channel) * amount + 0.5);
    result |= static_cast<std::uint32_t>(std::clamp(mixed, 0, 255)) << shift;
  }
  return result;
}

bool isDark(std::uint32_t rgb) {
  int luma = 299 * static_cast<int>((rgb >> 16) & 0xFF) +
             587 * static_cast<int>((rgb >> 8) & 0xFF) + 114 * static_cast<int>(rgb & 0xFF);
  return luma < 128 * 1000;
}

std::string ballGradient(std::string_view symbol, std::uint32_t colour) {
  return "<radialGradient id=\"ball-" + std::string(symbol) +
         "\" cx=\"0.5\" cy=\"0.5\" r=\"0.5\" fx=\"0.35\" fy=\"0.3\">"
         "<stop offset=\"0\" stop-color=\"" +
         hexColour(blend(colour, 255, 0.75)) + "\"/><stop offset=\"0.55\" stop-color=\"" +
         hexColour(colour) + "\"/><stop offset=\"1\" stop-color=\"" +
         hexColour(blend(colour, 0, 0.45)) + "\"/></radialGradient>";
}

std::string ballGradients(const ViewAtoms& atoms) {
  std::string markup;
  for (auto atom = atoms.begin(); atom != atoms.end(); ++atom) {
    auto sameElement = [&](const ViewAtom& other) {
      return other.atomicNumber == atom->atomicNumber;
    };
    if (std::any_of(atoms.begin(), atom, sameElement)) continue;
    const Element& e = element(atom->atomicNumber);
    markup += ballGradient(e.symbol, e.colour) + "\n";
  }
  return markup;
}

std::uint32_t outlineColour(std::uint32_t colour) { return blend(colour, 0, 0.6); }

}  // namespace view
