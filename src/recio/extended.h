// Double-extended arithmetic in plain integer code, and the decimal-digit step built on it.
#pragma once

#include <array>
#include <cstdint>

#include "text/library_bridge.h"

namespace recio {

/// A non-negative number in the IEEE double-extended format: a 64-bit significand
/// (top bit set unless the number is zero) times 2 to the power exponent.
/// The hardware's long double is this format only on x86 with GCC or Clang; doing the
/// arithmetic in integers gives the same digits on every platform and under any x87
/// precision setting.
struct Extended {
  std::uint64_t significand = 0;
  int exponent = 0;

  friend constexpr bool operator==(const Extended&, const Extended&) = default;
};

namespace extended_detail {

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 Uint128;
#endif

/// The high and low halves of the full product of two 64-bit numbers.
struct Wide {
  std::uint64_t high;
  std::uint64_t low;
};

constexpr Wide multiplyWide(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
  const Uint128 p = static_cast<Uint128>(a) * b;
  return {static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
#else
  const std::uint64_t aLow = a & 0xffffffffu, aHigh = a >> 32;
  const std::uint64_t bLow = b & 0xffffffffu, bHigh = b >> 32;
  const std::uint64_t ll = aLow * bLow, lh = aLow * bHigh, hl = aHigh * bLow, hh = aHigh * bHigh;
  const std::uint64_t middle = (ll >> 32) + (lh & 0xffffffffu) + (hl & 0xffffffffu);
  return {hh + (lh >> 32) + (hl >> 32) + (middle >> 32), (middle << 32) | (ll & 0xffffffffu)};
#endif
}

}  // namespace extended_detail

/// The product rounded to nearest, ties to even.
constexpr Extended multiply(Extended a, Extended b) {
  if (a.significand == 0 || b.significand == 0) return {};
  auto [high, low] = extended_detail::multiplyWide(a.significand, b.significand);
  int exponent = a.exponent + b.exponent + 64;
  if ((high >> 63) == 0) {  // both factors are normalized, so one shift suffices
    high = (high << 1) | (low >> 63);
    low <<= 1;
    --exponent;
  }
  constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
  if (low > kHalf || (low == kHalf && (high & 1) != 0)) {
    if (++high == 0) {
      high = kHalf;
      ++exponent;
    }
  }
  return {high, exponent};
}

/// The exact value of a double's magnitude.
constexpr Extended fromDouble(double x) {
  const std::uint64_t bits = bridge::bit_cast<std::uint64_t>(x) & ~(std::uint64_t{1} << 63);
  const int biased = static_cast<int>(bits >> 52);
  std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0) {
    if (fraction == 0) return {};
    const int shift = std::countl_zero(fraction);
    return {fraction << shift, -1074 - shift};
  }
  fraction |= std::uint64_t{1} << 52;
  return {fraction << 11, biased - 1075 - 11};
}

/// The exact value of an unsigned integer.
constexpr Extended fromInteger(std::uint64_t v) {
  if (v == 0) return {};
  const int shift = std::countl_zero(v);
  return {v << shift, -shift};
}

/// 10 to the power 2 to the i for i = 0..12, each correctly rounded.
inline constexpr std::array<Extended, 13> kPowersOfTenSquared = {{
    {0xa000000000000000u, -60},    // 1e1
    {0xc800000000000000u, -57},    // 1e2
    {0x9c40000000000000u, -50},    // 1e4
    {0xbebc200000000000u, -37},    // 1e8
    {0x8e1bc9bf04000000u, -10},    // 1e16
    {0x9dc5ada82b70b59eu, 43},     // 1e32
    {0xc2781f49ffcfa6d5u, 149},    // 1e64
    {0x93ba47c980e98ce0u, 362},    // 1e128
    {0xaa7eebfb9df9de8eu, 787},    // 1e256
    {0xe319a0aea60e91c7u, 1637},   // 1e512
    {0xc976758681750c17u, 3338},   // 1e1024
    {0x9e8b3b5dc53d5de5u, 6740},   // 1e2048
    {0xc46052028a20979bu, 13543},  // 1e4096
}};

/// 10 to the power j (0 <= j < 8192) formed from one by multiplying in the squared powers
/// of the set bits of j in increasing order, rounding after each product: not always the
/// nearest value, but the one the digit step's scaling is defined with.
constexpr Extended powerOfTenBySquaring(unsigned j) {
  Extended power{std::uint64_t{1} << 63, -63};
  for (unsigned i = 0; i < kPowersOfTenSquared.size(); ++i) {
    if ((j >> i) & 1) power = multiply(power, kPowersOfTenSquared[i]);
  }
  return power;
}

/// The quotient a / b rounded to nearest, ties to even; b must not be zero.
Extended divide(Extended a, Extended b);

/// The integer part, truncated toward zero; the value must be below 2 to the 64.
constexpr std::uint64_t truncate(Extended a) {
  if (a.significand == 0 || a.exponent <= -64) return 0;
  if (a.exponent >= 0) return a.significand << a.exponent;
  return a.significand >> -a.exponent;
}

/// The part after the point (exact: it only drops the integer bits).
constexpr Extended fraction(Extended a) {
  if (a.significand == 0 || a.exponent >= 0) return {};
  if (a.exponent <= -64) return a;
  const std::uint64_t low = a.significand & ((std::uint64_t{1} << -a.exponent) - 1);
  if (low == 0) return {};
  const int shift = std::countl_zero(low);
  return {low << shift, a.exponent - shift};
}

/// The two kinds of field that need decimal digits of a double.
enum class DigitsKind : std::uint8_t {
  kFixed,     ///< d digits after the point
  kExponent,  ///< d significant digits
};

/// The decimal digits of a finite double, rounded half away from zero for its field.
struct DecimalDigits {
  bool minus = false;       ///< clear for the zero result, even for negative zero
  std::uint8_t count = 1;   ///< 1..20; the first digit is not 0 unless the result is zero
  int exponent = 0;         ///< |x| is about digits[0] . digits[1..] times 10 to this power
  char digits[24] = {'0'};  ///< ASCII, no trailing zeros

  bool isZero() const { return digits[0] == '0'; }
};

/// The digit step for a Fw.d (kFixed) or Dw.d (kExponent) field; x must be finite.
DecimalDigits decimalDigits(double x, DigitsKind kind, unsigned d);

}  // namespace recio
