// The three values that tell the spin build from the non-spin build.
#pragma once

#include <string_view>

namespace geometry {

struct BuildVariant {
  std::string_view bannerLine;
  std::string_view coordinateFileName;
  std::string_view spinFlagLine;
};

inline constexpr BuildVariant kSpinVariant{"*** Program Morva (Tavrel SPIN version)", "morvas.out",
                                           "    1     Spin     (0:non-spin  1:spin  )"};

inline constexpr BuildVariant kNonSpinVariant{"*** Program Morva(Tavrel version)", "morva.out",
                                              "    0     Spin     (0:non-spin  1:spin  )"};

}  // namespace geometry
