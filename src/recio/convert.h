// Free-form value tokens into numbers: the integer and real conversions.
#pragma once

#include <cstdint>
#include <string_view>

#include "recio/error_code.h"

namespace recio {

struct IntegerConversion {
  std::int32_t value = 0;
  ErrorCode error = ErrorCode::kNone;  ///< kIO07 malformed, kIO37 out of range
};

/// An optional sign and one or more decimal digits, nothing else.
IntegerConversion convertInteger(std::string_view token);

struct RealConversion {
  double value = 0.0;
  ErrorCode error = ErrorCode::kNone;  ///< kIO07 malformed, kIO38 out of range
};

/// An optional sign, a significand with at most one point, an optional exponent
/// (E, D, Q in either case or a sign); at most 19 significant digits are used and the
/// result is the nearest double, ties to even.
RealConversion convertReal(std::string_view token);

}  // namespace recio
