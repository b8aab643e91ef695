// The portable digit step and the fields built on it, against the same steps carried out in
// the hardware's 80-bit long double, over a million doubles of many kinds.
#include "recio/extended.h"
#include "recio/render.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

#if defined(__x86_64__) && LDBL_MANT_DIG == 64

struct ReferenceDigits {
  bool minus = false;
  std::string digits = "0";
  int exponent = 0;
};

long double referencePowerOfTenBySquaring(int j) {
  static const long double kSquares[] = {1e1L,   1e2L,   1e4L,   1e8L,    1e16L,   1e32L,  1e64L,
                                         1e128L, 1e256L, 1e512L, 1e1024L, 1e2048L, 1e4096L};
  long double power = 1.0L;
  for (int i = 0; i < 13; ++i) {
    if ((j >> i) & 1) power *= kSquares[i];
  }
  return power;
}

// The digit step written out plainly in the same named steps, every operation rounded by the
// x87 unit in its default 64-bit precision.

struct ReferenceScaledValue {
  long double scaled = 0;
  int firstGroupPower = 0;
  bool firstGroupIsExact = false;
  std::uint64_t exactFirstGroup = 0;
};

ReferenceScaledValue referenceScaleIntoRange(double absX) {
  const long double ax = absX;
  int frexpExponent = 0;
  std::frexp(absX, &frexpExponent);
  const int binaryExponent = frexpExponent - 1;
  const int decimalExponentEstimate = (binaryExponent + 1) * 30103 / 100000;
  const int scalingExponent = decimalExponentEstimate - 4;
  ReferenceScaledValue v;
  if (scalingExponent < 0) {
    int power = 0;
    while (power < -scalingExponent) power += 4;
    v.scaled = ax * referencePowerOfTenBySquaring(power);
    v.firstGroupPower = -power;
  } else if (scalingExponent == 0 || absX < 1e8) {
    v.scaled = ax;
  } else if (absX < 1e16) {
    v.exactFirstGroup = static_cast<std::uint64_t>(ax / 1e8L);
    v.scaled = ax - static_cast<long double>(v.exactFirstGroup) * 1e8L;
    v.firstGroupPower = 8;
    v.firstGroupIsExact = true;
  } else {
    const int power = scalingExponent / 4 * 4;
    v.scaled = ax / referencePowerOfTenBySquaring(power);
    v.firstGroupPower = power;
  }
  return v;
}

std::string referenceProduceDigitGroups(const ReferenceScaledValue& v, int groupCount) {
  long double rest = v.scaled;
  std::string groups;
  char text[24];
  int g = 0;
  if (v.firstGroupIsExact && groupCount > 0) {
    std::snprintf(text, sizeof text, "%08" PRIu64, v.exactFirstGroup);
    groups += text;
    g = 1;
  }
  for (; g < groupCount && rest != 0; ++g) {
    const auto group = static_cast<std::uint64_t>(rest);
    if (g + 1 < groupCount) rest = (rest - static_cast<long double>(group)) * 1e8L;
    std::snprintf(text, sizeof text, "%08" PRIu64, group);
    groups += text;
  }
  return groups;
}

// Cuts `digits` to `kept`, rounding half away from zero on the next digit; a carry through
// nines leaves a single 1 and raises the exponent.
void referenceRoundHalfAwayFromZero(std::string& digits, long kept, int& exponent) {
  const bool up =
      static_cast<long>(digits.size()) > kept && digits[static_cast<std::size_t>(kept)] >= '5';
  digits.resize(static_cast<std::size_t>(kept));
  if (!up) return;
  long i = kept - 1;
  while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9')
    digits[static_cast<std::size_t>(i--)] = '0';
  if (i >= 0) {
    ++digits[static_cast<std::size_t>(i)];
  } else {
    digits.assign(1, '1');
    ++exponent;
  }
}

ReferenceDigits referenceDigits(double x, bool fixed, unsigned d) {
  ReferenceDigits zero;
  if (x == 0) return zero;
  const ReferenceScaledValue scaled = referenceScaleIntoRange(std::fabs(x));
  int digitBudget =
      fixed ? static_cast<int>(d) + scaled.firstGroupPower + 10 : static_cast<int>(d) + 8;
  if (digitBudget > 24) digitBudget = 24;
  const int groupCount = digitBudget > 0 ? (digitBudget + 7) / 8 : 0;
  const std::string groups = referenceProduceDigitGroups(scaled, groupCount);
  const std::size_t leadingZeros = std::min(groups.find_first_not_of('0'), groups.size());
  std::string digits = groups.substr(leadingZeros);
  int exponent = scaled.firstGroupPower + 7 - static_cast<int>(leadingZeros);
  const long wanted = fixed ? static_cast<long>(d) + exponent + 1 : static_cast<long>(d);
  if (wanted < 0) return zero;
  referenceRoundHalfAwayFromZero(digits, std::min({wanted, static_cast<long>(digits.size()), 20L}),
                                 exponent);
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  if (digits.empty()) return zero;
  ReferenceDigits result;
  result.minus = std::signbit(x);
  result.digits = digits;
  result.exponent = exponent;
  return result;
}

std::string special(double x) {
  std::string text = std::signbit(x) ? "-" : "";
  return text.append(std::isnan(x) ? "nan" : "inf");
}

std::string fit(bool minus, std::string body, unsigned w) {
  std::size_t length = body.size() + (minus ? 1 : 0);
  if (length > w && body[0] == '0') {
    body.erase(0, 1);
    --length;
  }
  if (length > w) return std::string(w, '*');
  std::string field(w - length, ' ');
  if (minus) field.push_back('-');
  field.append(body);
  return field;
}

// The three layouts of a fixed-point body, in the order they are described.
std::string referenceFixed(double x, unsigned w, unsigned d) {
  if (!std::isfinite(x)) {
    const std::string text = special(x);
    if (text.size() > w) return std::string(w, '*');
    return std::string(w - text.size(), ' ').append(text);
  }
  const ReferenceDigits r = referenceDigits(x, true, d);
  const long p = r.exponent + 1;
  const long t = static_cast<long>(r.digits.size());
  std::string body;
  if (p <= 0) {
    body.append("0.").append(static_cast<std::size_t>(std::min<long>(-p, d)), '0').append(r.digits);
  } else if (t < p) {
    body.append(r.digits).append(static_cast<std::size_t>(p - t), '0').append(".");
  } else {
    body.append(r.digits, 0, static_cast<std::size_t>(p))
        .append(".")
        .append(r.digits, static_cast<std::size_t>(p), d);
  }
  const std::size_t point = body.find('.');
  while (body.size() - point - 1 < d) body += '0';
  return fit(r.minus, body, w);
}

std::string referenceExponent(double x, unsigned w, unsigned d) {
  if (!std::isfinite(x)) return referenceFixed(x, w, d);
  const double ax = std::fabs(x);
  const bool letter = ax == 0 || (ax > 1e-100 && ax < 1e99);
  const ReferenceDigits r = referenceDigits(x, false, d);
  const int printed = r.digits == "0" ? 0 : r.exponent + 1;
  const int magnitude = std::abs(printed);
  if (magnitude >= (letter ? 100 : 1000)) return std::string(w, '*');
  std::string body = "0.";
  body.append(r.digits);
  while (body.size() < 2 + static_cast<std::size_t>(d)) body += '0';
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "%s%c%0*d", letter ? "D" : "", printed < 0 ? '-' : '+',
                letter ? 2 : 3, magnitude);
  return fit(r.minus, body.append(exponent), w);
}

std::string bitsOf(double x) {
  char text[64];
  std::snprintf(text, sizeof text, "0x%016" PRIx64 " (%.17g)", std::bit_cast<std::uint64_t>(x), x);
  return text;
}

double fromBits(std::uint64_t bits) { return std::bit_cast<double>(bits); }

double stepUlps(double x, int ulps) {
  for (; ulps > 0; --ulps) x = std::nextafter(x, HUGE_VAL);
  for (; ulps < 0; ++ulps) x = std::nextafter(x, -HUGE_VAL);
  return x;
}

/// One value from a rotation of kinds that each aim at a place where rounding can go wrong.
double sample(std::mt19937_64& random, int kind) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double sign = (random() & 1) ? -1.0 : 1.0;
  const int nudge = static_cast<int>(random() % 7) - 3;
  switch (kind) {
    case 0:  // any bit pattern, NaNs and infinities included
    case 1:
      return fromBits(random());
    case 2:  // the magnitudes of coordinates and distances
    case 3:
      return sign * std::pow(10.0, -6.0 + 11.0 * unit(random));
    case 4: {  // next to a tie at the fifth decimal
      const double k = static_cast<double>(random() % 1000000000u);
      return sign * stepUlps((k + 0.5) / 1e5, nudge);
    }
    case 5: {  // next to a tie at the tenth significant digit
      const double m = 1e9 + static_cast<double>(random() % 9000000000u);
      const int e = static_cast<int>(random() % 60) - 30;
      return sign * stepUlps((m + 0.5) * std::pow(10.0, e - 9), nudge);
    }
    case 6: {  // next to a power of ten, or to the nines just below one
      const int e = static_cast<int>(random() % 632) - 323;
      char text[32];
      std::snprintf(text, sizeof text, (random() & 1) ? "1e%d" : "9.9999999995e%d", e);
      return sign * stepUlps(std::strtod(text, nullptr), nudge);
    }
    case 7:  // where the exponent gains its third digit
      return sign * stepUlps((random() & 1) ? 1e99 : 1e-100, static_cast<int>(random() % 129) - 64);
    case 8:  // subnormals
      return sign * fromBits(random() & ((std::uint64_t{1} << 52) - 1));
    default: {  // extremes and the edges between the scaling cases
      static const double kEdges[] = {DBL_MAX, DBL_MIN, DBL_TRUE_MIN, 1e8, 1e16, 9007199254740992.0,
                                      8192.0,  16384.0, 0.5,          1.0, 1e-5, 5e-6};
      return sign * stepUlps(kEdges[random() % std::size(kEdges)], nudge);
    }
  }
}

struct Field {
  unsigned w, d;
};

constexpr Field kFixedSpread[] = {{0, 0},   {5, 0},   {8, 3},   {12, 7},   {20, 10},
                                  {30, 15}, {45, 25}, {70, 40}, {255, 255}};
constexpr Field kExponentSpread[] = {{8, 1},   {9, 0},   {12, 4},  {15, 7},
                                     {25, 15}, {30, 20}, {40, 30}, {255, 250}};

TEST(RenderReference, MatchesLongDoubleOverAMillionValues) {
  std::mt19937_64 random(std::random_device{}());
  const std::uint64_t seed = random();
  random.seed(seed);
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  constexpr int kValues = 1000000;
  char out[256];
  int failures = 0;
  auto check = [&](const char* kind, double x, Field f, const std::string& expected,
                   const char* actual) {
    if (expected.compare(0, std::string::npos, actual, f.w) == 0) return;
    ADD_FAILURE() << kind << f.w << "." << f.d << " of " << bitsOf(x) << "\n  reference \""
                  << expected << "\"\n  portable  \"" << std::string(actual, f.w) << "\"";
    ++failures;
  };
  for (int i = 0; i < kValues && failures < 20; ++i) {
    const double x = sample(random, i % 10);
    recio::renderFixed(x, 10, 5, out);
    check("F", x, {10, 5}, referenceFixed(x, 10, 5), out);
    recio::renderExponent(x, 20, 10, out);
    check("D", x, {20, 10}, referenceExponent(x, 20, 10), out);

    const Field fixed = kFixedSpread[(i / 10) % std::size(kFixedSpread)];
    recio::renderFixed(x, fixed.w, fixed.d, out);
    check("F", x, fixed, referenceFixed(x, fixed.w, fixed.d), out);
    const Field exponent = kExponentSpread[(i / 10) % std::size(kExponentSpread)];
    recio::renderExponent(x, exponent.w, exponent.d, out);
    check("D", x, exponent, referenceExponent(x, exponent.w, exponent.d), out);

    // The digits themselves, which asterisks would hide from the fields.
    if (std::isfinite(x)) {
      const recio::DecimalDigits portable =
          recio::decimalDigits(x, recio::DigitsKind::kExponent, 20);
      const ReferenceDigits reference = referenceDigits(x, false, 20);
      if (std::string(portable.digits, portable.count) != reference.digits ||
          portable.exponent != reference.exponent || portable.minus != reference.minus) {
        ADD_FAILURE() << "digits of " << bitsOf(x) << ": reference " << reference.digits << " e"
                      << reference.exponent << ", portable "
                      << std::string(portable.digits, portable.count) << " e" << portable.exponent;
        ++failures;
      }
    }
  }
}

#else

TEST(RenderReference, MatchesLongDoubleOverAMillionValues) {
  GTEST_SKIP() << "no 80-bit long double on this platform to compare with";
}

#endif

}  // namespace
