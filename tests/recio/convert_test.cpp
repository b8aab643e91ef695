// The integer and real conversions of value tokens, against fixed cases and against an
// exact rational reference on random tokens.
#include "recio/convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace recio {
namespace {

std::uint64_t bitsOf(double x) { return std::bit_cast<std::uint64_t>(x); }

// ---------------------------------------------------------------------------------------
// Integer conversion

struct IntegerCase {
  const char* token;
  ErrorCode error;
  std::int32_t value;
};

TEST(ConvertInteger, FormsAndLimits) {
  const IntegerCase cases[] = {
      {"6", ErrorCode::kNone, 6},
      {"+94", ErrorCode::kNone, 94},
      {"-0", ErrorCode::kNone, 0},
      {"000000000000000000000042", ErrorCode::kNone, 42},
      {"2147483647", ErrorCode::kNone, 2147483647},
      {"-2147483648", ErrorCode::kNone, std::numeric_limits<std::int32_t>::min()},
      {"+0002147483647", ErrorCode::kNone, 2147483647},
      {"2147483648", ErrorCode::kIO37, 0},
      {"-2147483649", ErrorCode::kIO37, 0},
      {"99999999999999999999", ErrorCode::kIO37, 0},
      {"", ErrorCode::kIO07, 0},
      {"+", ErrorCode::kIO07, 0},
      {"-", ErrorCode::kIO07, 0},
      {"1.", ErrorCode::kIO07, 0},
      {"1.0", ErrorCode::kIO07, 0},
      {"1e3", ErrorCode::kIO07, 0},
      {"1d3", ErrorCode::kIO07, 0},
      {"1+3", ErrorCode::kIO07, 0},
      {"12a", ErrorCode::kIO07, 0},
      {"--1", ErrorCode::kIO07, 0},
      {"+-1", ErrorCode::kIO07, 0},
      {"1-", ErrorCode::kIO07, 0},
      // The form is judged before the range: overflowing digits then a bad character.
      {"99999999999999999999x", ErrorCode::kIO07, 0},
      {"-99999999999.5", ErrorCode::kIO07, 0},
  };
  for (const IntegerCase& c : cases) {
    SCOPED_TRACE(c.token);
    const IntegerConversion r = convertInteger(c.token);
    EXPECT_EQ(r.error, c.error);
    if (c.error == ErrorCode::kNone) {
      EXPECT_EQ(r.value, c.value);
    }
  }
}

TEST(ConvertInteger, RandomTokensAgreeWithWideArithmetic) {
  std::mt19937_64 rng(20261213);
  for (int i = 0; i < 100000; ++i) {
    std::string token;
    const int signKind = static_cast<int>(rng() % 3);
    if (signKind == 1) token += '+';
    if (signKind == 2) token += '-';
    const int length = 1 + static_cast<int>(rng() % 12);
    std::int64_t magnitude = 0;
    for (int k = 0; k < length; ++k) {
      const int digit = static_cast<int>(rng() % 10);
      token += static_cast<char>('0' + digit);
      magnitude = magnitude * 10 + digit;
    }
    const std::int64_t wide = signKind == 2 ? -magnitude : magnitude;
    const bool fits = wide >= std::numeric_limits<std::int32_t>::min() &&
                      wide <= std::numeric_limits<std::int32_t>::max();
    SCOPED_TRACE(token);
    const IntegerConversion r = convertInteger(token);
    if (fits) {
      ASSERT_EQ(r.error, ErrorCode::kNone);
      ASSERT_EQ(r.value, wide);
    } else {
      ASSERT_EQ(r.error, ErrorCode::kIO37);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Real conversion: fixed cases. Expected values are the compiler's own decimal literals.

struct RealCase {
  const char* token;
  ErrorCode error;
  double value;
};

TEST(ConvertReal, AcceptedForms) {
  const RealCase cases[] = {
      {"1.54", ErrorCode::kNone, 1.54},
      {"109.47", ErrorCode::kNone, 109.47},
      {"-0.529177D+01", ErrorCode::kNone, -5.29177},
      {"7", ErrorCode::kNone, 7.0},
      {"7.", ErrorCode::kNone, 7.0},
      {".5", ErrorCode::kNone, 0.5},
      {"-.5", ErrorCode::kNone, -0.5},
      {"+7.", ErrorCode::kNone, 7.0},
      {"000123.4500", ErrorCode::kNone, 123.45},
      // Every exponent marker means the same.
      {"1.5e3", ErrorCode::kNone, 1.5e3},
      {"1.5E3", ErrorCode::kNone, 1.5e3},
      {"1.5d3", ErrorCode::kNone, 1.5e3},
      {"1.5D+3", ErrorCode::kNone, 1.5e3},
      {"1.5q3", ErrorCode::kNone, 1.5e3},
      {"1.5Q-3", ErrorCode::kNone, 1.5e-3},
      {"1.5+3", ErrorCode::kNone, 1.5e3},
      {"1.5-3", ErrorCode::kNone, 1.5e-3},
      {"1.5++3", ErrorCode::kNone, 1.5e3},
      {"1.5+-3", ErrorCode::kNone, 1.5e-3},
      {".5-0", ErrorCode::kNone, 0.5},
      {"1e0000000000000000000003", ErrorCode::kNone, 1e3},
      // Extremes of the normal range.
      {"1.7976931348623157e308", ErrorCode::kNone, 1.7976931348623157e308},
      {"2.2250738585072014e-308", ErrorCode::kNone, 2.2250738585072014e-308},
      {"0.00022250738585072014e-304", ErrorCode::kNone, 2.2250738585072014e-308},
      // Below the smallest normal double, but nearer to it than to the subnormal below it.
      {"2.2250738585072012e-308", ErrorCode::kNone, std::numeric_limits<double>::min()},
      // Far beyond the 19 kept digits, the digits still set the magnitude.
      {"12345678901234567890123", ErrorCode::kNone, 1.234567890123456789e22},
      {"0.000000000000000000001234567890123456789999", ErrorCode::kNone, 1.234567890123456789e-21},
      {"1234567890123456789999.9999e-22", ErrorCode::kNone, 0.1234567890123456789},
  };
  for (const RealCase& c : cases) {
    SCOPED_TRACE(c.token);
    const RealConversion r = convertReal(c.token);
    EXPECT_EQ(r.error, c.error);
    if (c.error == ErrorCode::kNone) {
      EXPECT_EQ(bitsOf(r.value), bitsOf(c.value));
    }
  }
}

TEST(ConvertReal, DroppedDigitsAreNotRounded) {
  // Just above the midpoint between 1 and the next double: the full decimal would round
  // up, but its first 19 digits lie below the midpoint.
  const RealConversion above = convertReal("1.0000000000000001110223024625156541");
  ASSERT_EQ(above.error, ErrorCode::kNone);
  EXPECT_EQ(above.value, 1.0);
  // The same digits cut at 19 by hand give the same result.
  EXPECT_EQ(convertReal("1.000000000000000111").value, 1.0);
  // A 20th digit of 9 does not carry into the 19th.
  EXPECT_EQ(bitsOf(convertReal("9007199254740992.9999").value),
            bitsOf(convertReal("9007199254740992.999").value));
}

TEST(ConvertReal, ZerosAndSignedZero) {
  const RealCase cases[] = {
      {"0", ErrorCode::kNone, 0.0},
      {"-0", ErrorCode::kNone, -0.0},
      {"-0.0", ErrorCode::kNone, -0.0},
      {"+.000", ErrorCode::kNone, 0.0},
      {"-000.000e2147483647", ErrorCode::kNone, -0.0},
      {"0e-2147483648", ErrorCode::kNone, 0.0},
      {"-0.0-99", ErrorCode::kNone, -0.0},
  };
  for (const RealCase& c : cases) {
    SCOPED_TRACE(c.token);
    const RealConversion r = convertReal(c.token);
    ASSERT_EQ(r.error, c.error);
    EXPECT_EQ(bitsOf(r.value), bitsOf(c.value));
  }
}

TEST(ConvertReal, OutOfRange) {
  const char* const tokens[] = {
      "1.7976931348623159e308",  // rounds to infinity
      "1e309",
      "-1e309",
      "1e2147483647",
      "123456789012345678901234567890e280",
      "2.2250738585072011e-308",  // subnormal
      "4.9e-324",                 // the smallest subnormal
      "1e-400",                   // rounds to zero
      "-1e-2147483648",
      "1-2147483648",  // a valid exponent that leaves the range
      "0.0000000000000000000000000000001e-300",
  };
  for (const char* token : tokens) {
    SCOPED_TRACE(token);
    EXPECT_EQ(convertReal(token).error, ErrorCode::kIO38);
  }
}

TEST(ConvertReal, MalformedTokens) {
  // The tokens stand grouped by the fault they show, several to a line.
  // clang-format off
  const char* const tokens[] = {
      "", "+", "-", ".", "+.", "-.", "..", "1..", "1.2.3",
      "e5", ".e5", "+e5", "-D2",          // exponent without significand digits
      "1e", "1E+", "1d-", "1q", "1+", "1-", "1.5+",  // exponent without digits
      "1.5--3", "1.5-+3", "1e+-3", "1e--3", "1e++3", "+-1", "--1",
      "1e1.5", "1e5.", "1e5x", "1x", "1,5", "1 5", "INF", "NaN", "0x1p3",
      "1e2147483648", "1e-2147483649", "1+2147483648", "1-2147483649",
      "1e99999999999999999999",
  };
  // clang-format on
  for (const char* token : tokens) {
    SCOPED_TRACE(token);
    EXPECT_EQ(convertReal(token).error, ErrorCode::kIO07);
  }
}

// ---------------------------------------------------------------------------------------
// Real conversion against exact rational arithmetic.

/// A non-negative integer of any size, just enough to round a decimal fraction exactly.
class BigUint {
 public:
  explicit BigUint(std::uint64_t v = 0) {
    while (v != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(v));
      v >>= 32;
    }
  }
  void multiplyAdd(std::uint32_t factor, std::uint32_t addend = 0) {
    std::uint64_t carry = addend;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t t = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
  }
  void shiftLeft(int bits) {
    const std::size_t words = static_cast<std::size_t>(bits / 32);
    const int rest = bits % 32;
    if (rest != 0) {
      std::uint32_t carry = 0;
      for (std::uint32_t& limb : limbs_) {
        const std::uint32_t next = limb >> (32 - rest);
        limb = (limb << rest) | carry;
        carry = next;
      }
      if (carry != 0) limbs_.push_back(carry);
    }
    if (!limbs_.empty()) limbs_.insert(limbs_.begin(), words, 0);
  }
  void shiftRightOne() {
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      const std::uint32_t high = i + 1 < limbs_.size() ? limbs_[i + 1] << 31 : 0;
      limbs_[i] = (limbs_[i] >> 1) | high;
    }
    trim();
  }
  void subtract(const BigUint& other) {  // requires *this >= other
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      std::int64_t t = std::int64_t{limbs_[i]} - borrow -
                       (i < other.limbs_.size() ? std::int64_t{other.limbs_[i]} : 0);
      borrow = t < 0 ? 1 : 0;
      limbs_[i] = static_cast<std::uint32_t>(t + (borrow << 32));
    }
    trim();
  }
  int bitLength() const {
    if (limbs_.empty()) return 0;
    return static_cast<int>(32 * (limbs_.size() - 1)) + std::bit_width(limbs_.back());
  }
  friend int compare(const BigUint& a, const BigUint& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

 private:
  void trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }
  std::vector<std::uint32_t> limbs_;
};

/// The nearest double to digits * 10^exponent (digits nonzero), ties to even, with the
/// precision that subnormals really have; nullopt when that is not a normal double.
std::optional<double> exactNearest(std::uint64_t digits, std::int64_t exponent) {
  if (exponent > 330 || exponent < -360) return std::nullopt;  // far outside either way
  BigUint num(digits);
  BigUint den(1);
  for (std::int64_t i = 0; i < std::abs(exponent); ++i) (exponent > 0 ? num : den).multiplyAdd(10);

  // e = floor(log2(num / den)).
  int e = num.bitLength() - den.bitLength();
  {
    BigUint a = num;
    BigUint b = den;
    (e >= 0 ? b : a).shiftLeft(std::abs(e));
    if (compare(a, b) < 0) --e;
  }
  if (e > 1023) return std::nullopt;
  const int q = std::max(e - 52, -1074);  // weight of the last bit kept

  // m = floor(num / (den * 2^q)) by restoring division; m < 2^53.
  BigUint a = num;
  BigUint b = den;
  (q < 0 ? a : b).shiftLeft(std::abs(q));
  BigUint shifted = b;
  shifted.shiftLeft(53);
  std::uint64_t m = 0;
  for (int bit = 53; bit >= 0; --bit) {
    if (compare(a, shifted) >= 0) {
      a.subtract(shifted);
      m |= std::uint64_t{1} << bit;
    }
    shifted.shiftRightOne();
  }
  a.shiftLeft(1);  // twice the remainder against the divisor decides the rounding
  const int half = compare(a, b);
  if (half > 0 || (half == 0 && (m & 1) != 0)) ++m;

  const double result = std::ldexp(static_cast<double>(m), q);
  if (!(result >= std::numeric_limits<double>::min() &&
        result <= std::numeric_limits<double>::max())) {
    return std::nullopt;
  }
  return result;
}

/// A random well-formed real token, built from parts whose value the test knows.
struct RandomReal {
  std::string token;
  bool negative = false;
  std::string digits;        // every significand digit, point removed
  std::int64_t pointAt = 0;  // digits in front of the point
  std::int64_t exponent = 0;
};

std::string randomDigits(std::mt19937_64& rng, int count) {
  std::string s;
  const int style = static_cast<int>(rng() % 8);
  for (int i = 0; i < count; ++i) {
    char c = static_cast<char>('0' + rng() % 10);
    if (style == 0) c = '9';                    // long carries
    if (style == 1 && rng() % 4 != 0) c = '0';  // sparse digits
    s += c;
  }
  return s;
}

RandomReal makeRandomReal(std::mt19937_64& rng) {
  RandomReal r;
  const int signKind = static_cast<int>(rng() % 3);
  r.negative = signKind == 2;
  if (signKind == 1) r.token += '+';
  if (r.negative) r.token += '-';

  std::string whole(rng() % 4 == 0 ? rng() % 4 : 0, '0');
  whole.append(randomDigits(rng, static_cast<int>(rng() % 26)));
  std::string fraction = randomDigits(rng, static_cast<int>(rng() % 26));
  const bool point = rng() % 5 != 0 || whole.empty();
  if (!point) fraction.clear();
  if (whole.empty() && fraction.empty()) whole.push_back('3');
  r.token += whole;
  if (point) r.token += '.';
  r.token += fraction;
  r.digits = whole;
  r.digits.append(fraction);
  r.pointAt = static_cast<std::int64_t>(whole.size());

  if (rng() % 6 != 0) {
    // Aim at the whole double range and a little beyond it.
    const std::int64_t target = static_cast<std::int64_t>(rng() % 680) - 350;
    r.exponent = target - r.pointAt;
    const std::size_t zeros = rng() % 5 == 0 ? 1 + rng() % 3 : 0;
    static constexpr char kLetters[] = "EeDdQq";
    switch (rng() % 4) {
      case 0:
      case 1:
        r.token += kLetters[rng() % 6];
        if (r.exponent < 0)
          r.token += '-';
        else if (rng() % 2 == 0)
          r.token += '+';
        break;
      case 2:
        r.token += '+';
        if (r.exponent < 0)
          r.token += '-';
        else if (rng() % 2 == 0)
          r.token += '+';
        break;
      default:
        if (r.exponent < 0)
          r.token += '-';
        else
          r.token += '+';
        break;
    }
    r.token.append(zeros, '0');
    r.token.append(std::to_string(std::abs(r.exponent)));
  }
  return r;
}

TEST(ConvertReal, RandomTokensAgreeWithExactArithmetic) {
  std::mt19937_64 rng(7031);
  for (int i = 0; i < 100000; ++i) {
    const RandomReal r = makeRandomReal(rng);
    SCOPED_TRACE(r.token);

    // The decimal the token stands for: significant digits cut at 19, no rounding.
    const std::size_t first = std::min(r.digits.find_first_not_of('0'), r.digits.size());
    const std::string significant = r.digits.substr(first, 19);
    const RealConversion got = convertReal(r.token);
    if (significant.empty()) {
      ASSERT_EQ(got.error, ErrorCode::kNone);
      ASSERT_EQ(bitsOf(got.value), bitsOf(r.negative ? -0.0 : 0.0));
      continue;
    }
    std::uint64_t kept = 0;
    std::from_chars(significant.data(), significant.data() + significant.size(), kept);
    const std::int64_t scale = r.pointAt - static_cast<std::int64_t>(first) -
                               static_cast<std::int64_t>(significant.size()) + r.exponent;
    const std::optional<double> want = exactNearest(kept, scale);
    if (!want) {
      ASSERT_EQ(got.error, ErrorCode::kIO38);
    } else {
      ASSERT_EQ(got.error, ErrorCode::kNone);
      ASSERT_EQ(bitsOf(got.value), bitsOf(r.negative ? -*want : *want));
    }
  }
}

TEST(ConvertReal, SeventeenDigitsGiveBackEveryNormalDouble) {
  // Seventeen significant digits identify a double, and they are within the 19 kept.
  std::mt19937_64 rng(4242);
  for (int i = 0; i < 100000; ++i) {
    const double x = std::bit_cast<double>(rng());
    if (!std::isnormal(x)) continue;
    char text[40];
    char* end = std::to_chars(text, text + sizeof text, x, std::chars_format::scientific, 16).ptr;
    std::string token(text, end);
    if (i % 2 == 0) token[token.find('e')] = 'D';
    SCOPED_TRACE(token);
    const RealConversion got = convertReal(token);
    ASSERT_EQ(got.error, ErrorCode::kNone);
    ASSERT_EQ(bitsOf(got.value), bitsOf(x));
  }
}

TEST(ConvertReal, ExactTiesRoundToEven) {
  // Integers halfway between two neighbouring doubles above 2^53, written out in full.
  std::mt19937_64 rng(99);
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t mantissa = (std::uint64_t{1} << 52) | (rng() >> 12);
    const int gap = 1 + static_cast<int>(rng() % 10);  // ulp = 2^gap
    const std::uint64_t low = mantissa << gap;
    const std::uint64_t tie = low + (std::uint64_t{1} << (gap - 1));
    const std::string token = std::to_string(tie) + (i % 2 == 0 ? ".000" : "e0");
    SCOPED_TRACE(token);
    const double even =
        static_cast<double>((mantissa & 1) == 0 ? low : low + (std::uint64_t{1} << gap));
    const RealConversion got = convertReal(token);
    ASSERT_EQ(got.error, ErrorCode::kNone);
    ASSERT_EQ(got.value, even);
  }
}

}  // namespace
}  // namespace recio
