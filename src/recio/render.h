// Numbers into fixed-width text fields: Iw.m, Fw.d and Dw.d.
#pragma once

#include <cstdint>

namespace recio {

/// Iw.m: exactly w characters of the integer v, right-justified, at least m digits;
/// w asterisks when it does not fit.
void renderInteger(std::int32_t v, unsigned w, unsigned m, char* out);

/// Fw.d: exactly w characters of x with d decimals, rounded half away from zero on
/// its decimal digits; "inf", "-inf", "nan", "-nan" for the special values; w
/// asterisks when it does not fit.
void renderFixed(double x, unsigned w, unsigned d, char* out);

/// Dw.d: exactly w characters of x as 0.ddd with d significant digits and a two-digit
/// exponent after the letter D, or a three-digit exponent without the letter for
/// magnitudes of at least 1e99 or at most 1e-100.
void renderExponent(double x, unsigned w, unsigned d, char* out);

}  // namespace recio
