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
constexpr std::size_t kScalingPowerCount = 84;

constexpr std::array<Extended, kScalingPowerCount> makeScalingPowers() {
  std::array<Extended, kScalingPowerCount> table{};
  for (std::size_t k = 0; k < kScalingPowerCount; ++k)
    table[k] = powerOfTenBySquaring(static_cast<unsigned>(4 * k));
  return table;
}

constexpr std::array<Extended, kScalingPowerCount> kScalingPowers = makeScalingPowers();

/// 10^j from the table, for j a multiple of 4 from 0 to 332 only.
Extended scalingPowerOfTen(int j) {
  assert(j >= 0 && j % 4 == 0 && static_cast<std::size_t>(j) / 4 < kScalingPowerCount);
  return kScalingPowers[static_cast<std::size_t>(j / 4)];
}

constexpr Extended kTenToThe8 = powerOfTenBySquaring(8);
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

/// The exact |x| - firstGroup * 10^8, for 10^8 <= |x| < 10^16 and firstGroup = trunc(|x| / 10^8).
/// The difference is below 10^8 and needs at most 53 bits, so modular arithmetic on the
/// scaled values gives it exactly.
Extended subtractFirstGroup(double absX, std::uint64_t firstGroup) {
  const Extended ax = fromDouble(absX);
  if (ax.exponent >= 0) {
    return fromInteger((ax.significand << ax.exponent) - firstGroup * kGroupBase);
  }
  // Bring the significand to its lowest set bit: ax = odd * 2^lowBit, with lowBit >= -26 here.
  const int trailingZeros = std::countr_zero(ax.significand);
  const std::uint64_t odd = ax.significand >> trailingZeros;
  const int lowBit = ax.exponent + trailingZeros;
  if (lowBit >= 0) return fromInteger((odd << lowBit) - firstGroup * kGroupBase);
  const std::uint64_t difference = odd - ((firstGroup * kGroupBase) << -lowBit);
  Extended result = fromInteger(difference);
  if (result.significand != 0) result.exponent += lowBit;
  return result;
}

/// |x| divided by 10^firstGroupPower, so that its integer part is the first group of eight
/// digits and the last digit of that group stands for 10^firstGroupPower.
struct ScaledValue {
  Extended scaled;
  int firstGroupPower = 0;
  /// Set for 10^8 <= |x| < 10^16, where the first group is taken exactly and `scaled` holds
  /// only the rest below it.
  bool firstGroupIsExact = false;
  std::uint64_t exactFirstGroup = 0;
};

/// Brings |x| into [about 500, 10^8) with one multiplication or division by a cached power,
/// so that every step of 10^8 yields eight digits.
ScaledValue scaleIntoRange(double absX) {
  const Extended ax = fromDouble(absX);
  const int binaryExponent = ax.exponent + 63;
  const int decimalExponentEstimate = (binaryExponent + 1) * 30103 / 100000;  // log10(2) = 0.30103
  const int scalingExponent = decimalExponentEstimate - 4;
  ScaledValue v;
  if (scalingExponent < 0) {
    const int power = (-scalingExponent + 3) & ~3;
    v.scaled = multiply(ax, scalingPowerOfTen(power));
    v.firstGroupPower = -power;
  } else if (scalingExponent == 0 || absX < 1e8) {
    v.scaled = ax;
  } else if (absX < 1e16) {
    // Dividing by 10^8 would round; the first group taken by itself keeps every digit exact.
    v.exactFirstGroup = truncate(divide(ax, kTenToThe8));
    v.scaled = subtractFirstGroup(absX, v.exactFirstGroup);
    v.firstGroupPower = 8;
    v.firstGroupIsExact = true;
  } else {
    const int power = scalingExponent & ~3;
    v.scaled = divide(ax, scalingPowerOfTen(power));
    v.firstGroupPower = power;
  }
  return v;
}

constexpr int kMaxGroups = 3;

/// Writes up to groupCount groups of eight digits of the scaled value into `out`, stopping
/// early when nothing is left after the point; returns the number of digits written.
int produceDigitGroups(const ScaledValue& v, int groupCount, char* out) {
  Extended rest = v.scaled;
  int produced = 0;
  int g = 0;
  if (v.firstGroupIsExact && groupCount > 0) {
    assert(v.exactFirstGroup < kGroupBase);
    writeGroup(static_cast<std::uint32_t>(v.exactFirstGroup), out);
    produced = 8;
    g = 1;
  }
  for (; g < groupCount && rest.significand != 0; ++g) {
    const std::uint64_t group = truncate(rest);
    if (g + 1 < groupCount) rest = multiply(fraction(rest), kTenToThe8);
    assert(group < kGroupBase);
    writeGroup(static_cast<std::uint32_t>(group), out + produced);
    produced += 8;
  }
  return produced;
}

/// Keeps the first `kept` of the `available` digits, rounding half away from zero on the
/// digit after them. A carry through nines becomes a single 1 one place up; returns the
/// number of digits kept (1 after such a carry) and raises `exponent` with the carry.
int roundHalfAwayFromZero(const char* digits, int available, int kept, char* out, int& exponent) {
  std::memcpy(out, digits, static_cast<std::size_t>(kept));
  if (available <= kept || digits[kept] < '5') return kept;
  int i = kept - 1;
  while (i >= 0 && out[i] == '9') out[i--] = '0';
  if (i >= 0) {
    ++out[i];
    return kept;
  }
  out[0] = '1';
  ++exponent;
  return 1;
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
  const double absX = std::fabs(x);
  const ScaledValue scaled = scaleIntoRange(absX);

  // As many digits as the field can show plus some for rounding, in whole groups.
  const int digitBudget =
      std::min(kind == DigitsKind::kFixed ? static_cast<int>(d) + scaled.firstGroupPower + 10
                                          : static_cast<int>(d) + 8,
               8 * kMaxGroups);
  const int groupCount = digitBudget > 0 ? (digitBudget + 7) / 8 : 0;
  char groups[8 * kMaxGroups];
  const int produced = produceDigitGroups(scaled, groupCount, groups);

  int leadingZeros = 0;
  while (leadingZeros < produced && groups[leadingZeros] == '0') ++leadingZeros;
  const char* significant = groups + leadingZeros;
  const int available = produced - leadingZeros;
  int exponent = scaled.firstGroupPower + 7 - leadingZeros;  // of the first significant digit

  const int wanted =
      kind == DigitsKind::kFixed ? static_cast<int>(d) + exponent + 1 : static_cast<int>(d);
  if (wanted < 0) return zeroResult();
  constexpr int kMaxKept = 20;
  DecimalDigits result;
  int kept = roundHalfAwayFromZero(significant, available, std::min({wanted, available, kMaxKept}),
                                   result.digits, exponent);
  while (kept > 0 && result.digits[kept - 1] == '0') --kept;
  if (kept == 0) return zeroResult();  // the zero result drops the sign
  result.minus = std::signbit(x);
  result.count = static_cast<std::uint8_t>(kept);
  result.exponent = exponent;
  return result;
}

}  // namespace recio
