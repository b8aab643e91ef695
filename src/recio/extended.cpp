// Division in double-extended arithmetic and the decimal digits of a double.
#include "recio/extended.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace recio {
namespace {

constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;

/// The quotient of a 128-bit numerator (high below divisor) by a 64-bit divisor.
struct Division {
  std::uint64_t quotient;
  std::uint64_t remainder;
};

Division divideWide(std::uint64_t high, std::uint64_t low, std::uint64_t divisor) {
#if defined(__SIZEOF_INT128__)
  using extended_detail::Uint128;
  const Uint128 numerator = (static_cast<Uint128>(high) << 64) | low;
  return {static_cast<std::uint64_t>(numerator / divisor),
          static_cast<std::uint64_t>(numerator % divisor)};
#else
  // Restoring division, one quotient bit at a time; only compilers without a 128-bit
  // type come here.
  std::uint64_t quotient = 0;
  for (int i = 0; i < 64; ++i) {
    const bool carry = (high >> 63) != 0;
    high = (high << 1) | (low >> 63);
    low <<= 1;
    quotient <<= 1;
    if (carry || high >= divisor) {
      high -= divisor;
      quotient |= 1;
    }
  }
  return {quotient, high};
#endif
}

// Every power the scaling needs is a multiple of 4 up to 332 (10^-324 scaled up by
// 10^328, 10^308 scaled down by 10^304); forming them once with the same rounded products
// keeps the per-value work to one multiplication or division.
constexpr int kCachedPowers = 84;

constexpr std::array<Extended, kCachedPowers> makeCachedPowers() {
  std::array<Extended, kCachedPowers> table{};
  for (int k = 0; k < kCachedPowers; ++k) table[k] = powerOfTen(static_cast<unsigned>(4 * k));
  return table;
}

constexpr std::array<Extended, kCachedPowers> kCachedPowers4 = makeCachedPowers();

Extended tenToThe(int j) {
  assert(j >= 0 && j % 4 == 0 && j / 4 < kCachedPowers);
  return kCachedPowers4[static_cast<std::size_t>(j / 4)];
}

constexpr Extended kTenToThe8 = powerOfTen(8);
constexpr std::uint64_t kGroupBase = 100000000;

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

/// Exactly eight decimal digits of v (below 10^8), leading zeros included.
void writeGroup(std::uint32_t v, char* out) {
  const std::uint32_t high = v / 10000, low = v % 10000;
  std::memcpy(out, kDigitPairs + 2 * (high / 100), 2);
  std::memcpy(out + 2, kDigitPairs + 2 * (high % 100), 2);
  std::memcpy(out + 4, kDigitPairs + 2 * (low / 100), 2);
  std::memcpy(out + 6, kDigitPairs + 2 * (low % 100), 2);
}

/// The exact |x| - h * 10^8, for 10^8 <= |x| < 10^16 and h = trunc(|x| / 10^8).
/// The difference is below 10^8 and needs at most 53 bits, so modular arithmetic on the
/// scaled values gives it exactly.
Extended subtractGroup(double absX, std::uint64_t h) {
  const Extended ax = fromDouble(absX);
  if (ax.exponent >= 0) {
    return fromInteger((ax.significand << ax.exponent) - h * kGroupBase);
  }
  // Bring the significand to its lowest set bit scale: ax = m * 2^k with k >= -26 here.
  const int zeros = std::countr_zero(ax.significand);
  std::uint64_t m = ax.significand >> zeros;
  const int k = ax.exponent + zeros;
  if (k >= 0) return fromInteger((m << k) - h * kGroupBase);
  const std::uint64_t difference = m - ((h * kGroupBase) << -k);
  Extended result = fromInteger(difference);
  if (result.significand != 0) result.exponent += k;
  return result;
}

DecimalDigits zeroResult() { return DecimalDigits{}; }

}  // namespace

Extended divide(Extended a, Extended b) {
  assert(b.significand != 0);
  if (a.significand == 0) return {};
  // Both significands are normalized, so their quotient lies in (1/2, 2); choosing the
  // numerator's shift puts 64 quotient bits in [2^63, 2^64), the remainder decides the rest.
  std::uint64_t high = a.significand, low = 0;
  int exponent = a.exponent - b.exponent - 64;
  if (a.significand >= b.significand) {
    low = high << 63;
    high >>= 1;
    exponent = a.exponent - b.exponent - 63;
  }
  auto [quotient, remainder] = divideWide(high, low, b.significand);
  // Compare the remainder with half the divisor without overflowing.
  const std::uint64_t rest = b.significand - remainder;
  if (remainder > rest || (remainder == rest && (quotient & 1) != 0)) {
    if (++quotient == 0) {
      quotient = kTopBit;
      ++exponent;
    }
  }
  return {quotient, exponent};
}

DecimalDigits decimalDigits(double x, DigitsKind kind, unsigned d) {
  if (x == 0) return zeroResult();
  DecimalDigits result;
  result.minus = std::signbit(x);
  const double absX = std::fabs(x);
  const Extended ax = fromDouble(absX);

  // Scale |x| into [about 500, 10^8) so that each 10^8 step yields 8 digits.
  const int b = ax.exponent + 63;
  const int q = (b + 1) * 30103 / 100000;
  const int a = q - 4;
  Extended y;
  int s = 0;
  bool pending = false;
  std::uint64_t h = 0;
  if (a < 0) {
    const int j = (-a + 3) & ~3;
    y = multiply(ax, tenToThe(j));
    s = -j;
  } else if (a == 0 || absX < 1e8) {
    y = ax;
  } else if (absX < 1e16) {
    h = truncate(divide(ax, kTenToThe8));
    y = subtractGroup(absX, h);
    s = 8;
    pending = true;
  } else {
    const int j = a & ~3;
    y = divide(ax, tenToThe(j));
    s = j;
  }

  // Groups of 8 digits, as many as the field can show plus some for rounding.
  int groups = (kind == DigitsKind::kFixed ? static_cast<int>(d) + s + 10 : static_cast<int>(d) + 8);
  groups = std::min(groups, 24);
  char raw[24];
  int produced = 0;
  while (groups > 0) {
    groups -= 8;
    std::uint64_t g;
    if (pending) {
      g = h;
      pending = false;
    } else {
      if (y.significand == 0) break;
      g = truncate(y);
      if (groups > 0) y = multiply(fraction(y), kTenToThe8);
    }
    assert(g < kGroupBase);
    writeGroup(static_cast<std::uint32_t>(g), raw + produced);
    produced += 8;
  }

  int zeros = 0;
  while (zeros < produced && raw[zeros] == '0') ++zeros;
  const int u = produced - zeros;
  const char* s1 = raw + zeros;
  int e = s + 7 - zeros;

  int n = kind == DigitsKind::kFixed ? static_cast<int>(d) + e + 1 : static_cast<int>(d);
  if (n < 0) return zeroResult();
  n = std::min({n, u, 20});

  // Half away from zero on the digits produced.
  int kept = n;
  std::memcpy(result.digits, s1, static_cast<std::size_t>(n));
  if (u > n && s1[n] >= '5') {
    int i = n - 1;
    while (i >= 0 && result.digits[i] == '9') result.digits[i--] = '0';
    if (i >= 0) {
      ++result.digits[i];
    } else {
      result.digits[0] = '1';
      kept = 1;
      ++e;
    }
  }
  while (kept > 0 && result.digits[kept - 1] == '0') --kept;
  if (kept == 0) return zeroResult();
  result.count = static_cast<std::uint8_t>(kept);
  result.exponent = e;
  return result;
}

}  // namespace recio
