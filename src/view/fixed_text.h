// Numbers as text with a fixed count of decimals, the same characters on every platform.
#pragma once

#include <string>

namespace view {

/// `value` rounded to `decimals` places, with a leading minus only when the rounded
/// value is not zero, so that a coordinate of -0.000001 prints as 0.00000.
/// Non-finite values print as "inf", "-inf" or "nan".
std::string fixedText(double value, int decimals);

/// `value` as fixedText prints it, read back: the number a reader sees. Comparisons made on it
/// never contradict the text, as a contact "at 0.620, under the 0.620 radii sum" would.
double roundedValue(double value, int decimals);

}  // namespace view
