// Arbitrary tokens through the integer and real conversions, each checked against a
// reference written independently here: a plain grammar, 64-bit arithmetic for
// integers, and for reals the library's correctly rounded reader on a canonical form
// holding the first 19 significant digits.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "recio/convert.h"

namespace {

using recio::ErrorCode;

bool digit(char c) { return c >= '0' && c <= '9'; }

void checkInteger(std::string_view token) {
  const recio::IntegerConversion got = recio::convertInteger(token);
  std::size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  bool wellFormed = i < token.size();
  std::int64_t magnitude = 0;
  bool tooLarge = false;
  for (; i < token.size(); ++i) {
    if (!digit(token[i])) {
      wellFormed = false;
      break;
    }
    magnitude = magnitude * 10 + (token[i] - '0');
    if (magnitude > (std::int64_t{1} << 32)) {
      tooLarge = true;
      magnitude = std::int64_t{1} << 32;
    }
  }
  if (!wellFormed) {
    if (got.error != ErrorCode::kIO07) std::abort();
    return;
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (tooLarge || value > std::numeric_limits<std::int32_t>::max() ||
      value < std::numeric_limits<std::int32_t>::min()) {
    if (got.error != ErrorCode::kIO37) std::abort();
    return;
  }
  if (got.error != ErrorCode::kNone || got.value != value) std::abort();
}

/// The reference reading of a real token: kIO07 when malformed, else the value.
struct Reference {
  ErrorCode error = ErrorCode::kNone;
  double value = 0.0;
};

Reference referenceReal(std::string_view token) {
  std::size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  std::string significant;      // significant digits, leading zeros dropped
  std::int64_t pointShift = 0;  // value = 0.<significant> * 10^(pointShift + exponent)
  bool anyDigit = false;
  bool point = false;
  for (; i < token.size(); ++i) {
    const char c = token[i];
    if (c == '.' && !point) {
      point = true;
    } else if (digit(c)) {
      anyDigit = true;
      if (significant.empty() && c == '0') {
        if (point) --pointShift;
      } else {
        significant += c;
        if (!point) ++pointShift;
      }
    } else {
      break;
    }
  }
  if (!anyDigit) return {ErrorCode::kIO07};
  std::int64_t exponent = 0;
  if (i < token.size()) {
    const char c = token[i++];
    bool expNegative = false;
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q' || c == '+') {
      if (i < token.size() && (token[i] == '+' || token[i] == '-')) expNegative = token[i++] == '-';
    } else if (c == '-') {
      expNegative = true;
    } else {
      return {ErrorCode::kIO07};
    }
    if (i == token.size()) return {ErrorCode::kIO07};
    for (; i < token.size(); ++i) {
      if (!digit(token[i])) return {ErrorCode::kIO07};
      exponent = exponent * 10 + (token[i] - '0');
      if (exponent > (std::int64_t{1} << 32)) return {ErrorCode::kIO07};
    }
    if (expNegative) exponent = -exponent;
    if (exponent > std::numeric_limits<std::int32_t>::max() ||
        exponent < std::numeric_limits<std::int32_t>::min()) {
      return {ErrorCode::kIO07};
    }
  }
  if (significant.empty()) return {ErrorCode::kNone, negative ? -0.0 : 0.0};
  if (significant.size() > 19) significant.resize(19);  // dropped, not rounded
  const std::int64_t scale = pointShift + exponent;
  // 0.d... * 10^scale: at least 10^(scale-1), below 10^scale.
  if (scale > 310 || scale < -330) return {ErrorCode::kIO38};
  const std::string canonical = "0." + significant + "e" + std::to_string(scale);
  double value = 0.0;
  const auto r = std::from_chars(canonical.data(), canonical.data() + canonical.size(), value);
  if (r.ec != std::errc{} || !std::isnormal(value)) return {ErrorCode::kIO38};
  return {ErrorCode::kNone, negative ? -value : value};
}

void checkReal(std::string_view token) {
  const recio::RealConversion got = recio::convertReal(token);
  const Reference want = referenceReal(token);
  if (got.error != want.error) std::abort();
  if (got.error == ErrorCode::kNone && std::memcmp(&got.value, &want.value, sizeof(double)) != 0) {
    std::abort();  // bit for bit: the sign of zero counts
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view token(reinterpret_cast<const char*>(data), size);
  checkInteger(token);
  checkReal(token);
  return 0;
}
