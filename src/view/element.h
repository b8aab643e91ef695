// What the picture and the XYZ file need to know about each element from H to Pu.
#pragma once

#include <cstdint>
#include <string_view>

namespace view {

inline constexpr int kFirstAtomicNumber = 1;
inline constexpr int kLastAtomicNumber = 94;

struct Element {
  std::string_view symbol;
  double covalentRadius;  ///< angstrom, single-bond radius
  std::uint32_t colour;   ///< 0xRRGGBB, the customary colour of the element in ball models
};

/// True for the atomic numbers the table covers (1 to 94).
bool isKnownElement(int atomicNumber);

/// The element with this atomic number; the number must satisfy isKnownElement.
const Element& element(int atomicNumber);

}  // namespace view
