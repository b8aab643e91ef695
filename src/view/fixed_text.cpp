// Fixed-point text through to_chars, which the locale cannot alter (where the library lacks it,
// the bridge's, on a C library whose printf is exact and knows no other locale).
#include "view/fixed_text.h"

#include <array>
#include <charconv>
#include <cmath>

#include "text/library_bridge.h"

namespace view {

std::string fixedText(double value, int decimals) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::array<char, 400> buffer{};
  auto [end, ec] = bridge::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::fixed, decimals);
  if (ec != std::errc{}) return "nan";
  std::string text(buffer.data(), end);
  // A value that rounds to zero keeps no sign: "-0.00000" would suggest a side it does not have.
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

double roundedValue(double value, int decimals) {
  if (!std::isfinite(value)) return value;
  std::string text = fixedText(value, decimals);
  double rounded = value;
  bridge::from_chars(text.data(), text.data() + text.size(), rounded);
  return rounded;
}

}  // namespace view
