// Free-form value tokens into numbers: the integer and real conversions.
#include "recio/convert.h"

#include <array>
#include <cfloat>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <system_error>

#include "text/library_bridge.h"

namespace recio {
namespace {

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Only the first 19 significant digits take part in the value: they always fit 64 bits.
constexpr int kMaxSignificantDigits = 19;

// From these decimal exponents of the 19-digit integer significand on, the value is out
// of the normal double range whatever its digits: 1 * 10^309 overflows, and anything below
// 10^19 * 10^-327 = 10^-308 lies under the smallest normal double.
constexpr std::int64_t kOverflowExponent = 309;
constexpr std::int64_t kUnderflowExponent = -327;

// Integers up to 2^53 and powers of ten up to 10^22 are exact doubles, so one
// multiplication or division of them is rounded once, correctly; not where the
// arithmetic is carried in a wider format and rounded twice.
constexpr bool kSingleRounding = FLT_EVAL_METHOD == 0;
constexpr std::uint64_t kExactIntegerLimit = std::uint64_t{1} << 53;
constexpr int kExactPowerLimit = 22;
constexpr std::array<double, kExactPowerLimit + 1> kExactPowers = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

/// The parts of a well-formed real token, before rounding.
struct DecimalValue {
  bool negative = false;
  std::uint64_t digits = 0;   ///< the first significant digits as an integer, 0 if none
  int digitCount = 0;         ///< how many of them `digits` holds
  std::int64_t exponent = 0;  ///< the value is digits * 10^exponent
  /// The same digits as characters, with room after them for an exponent.
  std::array<char, 32> text{};
};

/// What came before an exponent's digits: a letter (or a plus) after which a sign may still
/// follow, or a minus that is the exponent's sign itself.
enum class ExponentLead { kSignMayFollow, kMinus };

/// Reads the exponent whose digits (and sign, if its lead allows one) start at `pos`; false
/// when it has no digit, has anything after its digits, or does not fit 32 bits.
bool parseExponent(std::string_view token, std::size_t pos, ExponentLead lead,
                   std::int64_t& exponent) {
  bool negative = lead == ExponentLead::kMinus;
  if (lead == ExponentLead::kSignMayFollow && pos < token.size() &&
      (token[pos] == '+' || token[pos] == '-')) {
    negative = token[pos] == '-';
    ++pos;
  }
  if (pos == token.size()) return false;
  // One more than INT32_MAX is allowed in magnitude so that -2147483648 fits.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  for (; pos < token.size(); ++pos) {
    if (!isDigit(token[pos])) return false;
    magnitude = magnitude * 10 + (token[pos] - '0');
    if (magnitude > kLimit) return false;
  }
  if (!negative && magnitude == kLimit) return false;
  exponent = negative ? -magnitude : magnitude;
  return true;
}

/// Reads what follows a number's digits at `pos`: an exponent led by a letter or a sign.
/// False for anything else, or for an exponent malformed or too large.
bool parseExponentPart(std::string_view token, std::size_t pos, std::int64_t& exponent) {
  switch (token[pos]) {
    case 'E':
    case 'e':
    case 'D':
    case 'd':
    case 'Q':
    case 'q':
    case '+':
      return parseExponent(token, pos + 1, ExponentLead::kSignMayFollow, exponent);
    case '-':
      return parseExponent(token, pos + 1, ExponentLead::kMinus, exponent);
    default:
      return false;
  }
}

/// Checks the form of a real token and gathers its significant digits; false if malformed.
bool parseReal(std::string_view token, DecimalValue& out) {
  std::size_t pos = 0;
  if (pos < token.size() && (token[pos] == '+' || token[pos] == '-')) {
    out.negative = token[pos] == '-';
    ++pos;
  }

  bool anyDigit = false;
  bool seenPoint = false;
  // Significant digits to the left of the point that were not kept, and zeros after the
  // point in front of the first significant digit: both only move the decimal point.
  std::int64_t shift = 0;
  for (; pos < token.size(); ++pos) {
    const char c = token[pos];
    if (isDigit(c)) {
      anyDigit = true;
      if (out.digitCount == 0 && c == '0') {
        if (seenPoint) --shift;
      } else if (out.digitCount < kMaxSignificantDigits) {
        out.digits = out.digits * 10 + static_cast<std::uint64_t>(c - '0');
        out.text[static_cast<std::size_t>(out.digitCount++)] = c;
        if (seenPoint) --shift;
      } else if (!seenPoint) {
        ++shift;
      }
    } else if (c == '.' && !seenPoint) {
      seenPoint = true;
    } else {
      break;
    }
  }
  if (!anyDigit) return false;

  std::int64_t written = 0;
  if (pos < token.size() && !parseExponentPart(token, pos, written)) return false;
  out.exponent = written + shift;  // |shift| is bounded by the token length: no overflow
  return true;
}

/// Rounds digits * 10^exponent (digits nonzero, at most 19 of them) to the nearest double.
/// Returns false when the result is not a normal double.
bool roundToDouble(DecimalValue& d, double& result) {
  if (d.exponent >= kOverflowExponent || d.exponent <= kUnderflowExponent) return false;

  if (kSingleRounding && d.digits <= kExactIntegerLimit && d.exponent >= -kExactPowerLimit &&
      d.exponent <= kExactPowerLimit) {
    const double m = static_cast<double>(d.digits);
    result = d.exponent >= 0 ? m * kExactPowers[static_cast<std::size_t>(d.exponent)]
                             : m / kExactPowers[static_cast<std::size_t>(-d.exponent)];
    return true;  // both operands normal and below 2^53 * 10^22: the result is normal
  }

  // The general case goes through the library's correctly rounded decimal reader, given
  // a canonical text that it reads the same way on every platform: "<digits>e<exponent>".
  // The exponent is within (-327, 309) here, so with the 19 digits it fits the buffer.
  char* const first = d.text.data();
  char* p = first + d.digitCount;
  *p++ = 'e';
  p = bridge::to_chars(p, first + d.text.size(), d.exponent).ptr;
  const auto parsed = bridge::from_chars(first, p, result);
  if (parsed.ec != std::errc{} || parsed.ptr != p) return false;
  return result >= std::numeric_limits<double>::min() &&
         result <= std::numeric_limits<double>::max();
}

}  // namespace

IntegerConversion convertInteger(std::string_view token) {
  std::size_t pos = 0;
  const bool negative = !token.empty() && token[0] == '-';
  if (!token.empty() && (token[0] == '+' || token[0] == '-')) pos = 1;
  // The form is checked over the whole token first, so that digits that overflow in
  // front of a malformed character still give the form error.
  if (pos == token.size()) return {0, ErrorCode::kIO07};
  for (std::size_t i = pos; i < token.size(); ++i) {
    if (!isDigit(token[i])) return {0, ErrorCode::kIO07};
  }

  // Accumulated toward the sign so that the most negative value is reachable.
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  std::int32_t value = 0;
  for (; pos < token.size(); ++pos) {
    const std::int32_t digit = token[pos] - '0';
    if (negative) {
      if (value < kMin / 10 || (value == kMin / 10 && digit > -(kMin % 10))) {
        return {0, ErrorCode::kIO37};
      }
      value = value * 10 - digit;
    } else {
      if (value > kMax / 10 || (value == kMax / 10 && digit > kMax % 10)) {
        return {0, ErrorCode::kIO37};
      }
      value = value * 10 + digit;
    }
  }
  return {value, ErrorCode::kNone};
}

RealConversion convertReal(std::string_view token) {
  DecimalValue d;
  if (!parseReal(token, d)) return {0.0, ErrorCode::kIO07};
  if (d.digitCount == 0) return {d.negative ? -0.0 : 0.0, ErrorCode::kNone};
  double magnitude = 0.0;
  if (!roundToDouble(d, magnitude)) return {0.0, ErrorCode::kIO38};
  return {d.negative ? -magnitude : magnitude, ErrorCode::kNone};
}

}  // namespace recio
