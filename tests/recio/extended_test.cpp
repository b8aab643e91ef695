// Double-extended arithmetic in integers: the power table against exact arithmetic, and the
// rounded operations against the hardware's 80-bit long double where there is one.
#include "recio/extended.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using recio::Extended;

/// The correctly rounded (ties to even) 64-bit significand and exponent of an exact
/// integer held in little-endian 32-bit words.
Extended roundExactly(const std::vector<std::uint32_t>& words) {
  const int bits = static_cast<int>(words.size()) * 32 - std::countl_zero(words.back());
  auto bit = [&](int i) { return (words[static_cast<std::size_t>(i / 32)] >> (i % 32)) & 1u; };
  std::uint64_t significand = 0;
  for (int i = bits - 1; i >= bits - 64 && i >= 0; --i) significand = (significand << 1) | bit(i);
  int exponent = bits - 64;
  if (exponent < 0) return {significand << -exponent, exponent};
  const bool half = exponent > 0 && bit(exponent - 1);
  bool sticky = false;
  for (int i = exponent - 2; i >= 0 && !sticky; --i) sticky = bit(i);
  if (half && (sticky || (significand & 1))) {
    if (++significand == 0) {
      significand = std::uint64_t{1} << 63;
      ++exponent;
    }
  }
  return {significand, exponent};
}

TEST(Extended, PowersOfTenAreCorrectlyRounded) {
  std::vector<std::uint32_t> power{1};
  int exponent = 0;
  for (std::size_t i = 0; i < recio::kPowersOfTenSquared.size(); ++i) {
    for (; exponent < (1 << i); ++exponent) {
      std::uint64_t carry = 0;
      for (auto& word : power) {
        const std::uint64_t product = std::uint64_t{word} * 10 + carry;
        word = static_cast<std::uint32_t>(product);
        carry = product >> 32;
      }
      if (carry != 0) power.push_back(static_cast<std::uint32_t>(carry));
    }
    EXPECT_EQ(recio::kPowersOfTenSquared[i], roundExactly(power)) << "10^" << (1 << i);
  }
}

TEST(Extended, ExactConversionsAndParts) {
  EXPECT_EQ(recio::fromDouble(1.0), (Extended{std::uint64_t{1} << 63, -63}));
  EXPECT_EQ(recio::fromDouble(-0.75), (Extended{std::uint64_t{3} << 62, -64}));
  EXPECT_EQ(recio::fromDouble(4.9406564584124654e-324), (Extended{std::uint64_t{1} << 63, -1137}));
  EXPECT_EQ(recio::fromDouble(0.0), Extended{});
  EXPECT_EQ(recio::truncate(recio::fromDouble(12345.75)), 12345u);
  EXPECT_EQ(recio::fraction(recio::fromDouble(12345.75)), recio::fromDouble(0.75));
  EXPECT_EQ(recio::fraction(recio::fromDouble(3.0)), Extended{});
  EXPECT_EQ(recio::truncate(recio::fromDouble(0.999)), 0u);
  // At exponent -64 every bit lies after the point: the whole value is the fraction.
  const Extended belowOne{0xc000000000000001u, -64};
  EXPECT_EQ(recio::fraction(belowOne), belowOne);
  EXPECT_EQ(recio::truncate(belowOne), 0u);
}

TEST(Extended, TiesGoToEven) {
  const Extended one{std::uint64_t{1} << 63, -63};
  const Extended a{0x8000000000000001u, -63};  // 1 + 2^-63, one ulp above 1
  // (1 + 2^-63)^2 = 1 + 2^-62 + 2^-126: the last term is below half an ulp and goes.
  EXPECT_EQ(recio::multiply(a, a), (Extended{0x8000000000000002u, -63}));
  // 3 * (1 + 2^-63) = 3 + 1.5 ulp (ulp 2^-62 above 2): a tie between an odd and an even
  // significand, which goes to the even one.
  const Extended three{std::uint64_t{3} << 62, -62};
  const Extended half{std::uint64_t{1} << 63, -64};
  EXPECT_EQ(recio::multiply(recio::multiply(three, a), half), (Extended{0xc000000000000002u, -63}));
  // (1 + 2^-63) * (2 - 2^-62) = 2 - 2^-125: rounding up carries out of the significand,
  // which becomes 2^63 again with the exponent raised.
  const Extended belowTwo{0xfffffffffffffffeu, -63};
  EXPECT_EQ(recio::multiply(a, belowTwo), (Extended{std::uint64_t{1} << 63, -62}));
  EXPECT_EQ(recio::divide(three, three), one);
  EXPECT_EQ(recio::divide(one, three), (Extended{0xaaaaaaaaaaaaaaabu, -65}));
}

#if defined(__x86_64__) && LDBL_MANT_DIG == 64

Extended fromLongDouble(long double v) {
  int exponent = 0;
  const long double mantissa = std::frexp(v, &exponent);  // in [0.5, 1)
  return {static_cast<std::uint64_t>(std::ldexp(mantissa, 64)), exponent - 64};
}

long double toLongDouble(Extended a) {
  return std::ldexp(static_cast<long double>(a.significand), a.exponent);
}

// Random significands at random scales, including those near 2^64 that carry on rounding.
TEST(Extended, MultiplyAndDivideMatchTheHardware) {
  std::mt19937_64 random(20240613);
  for (int i = 0; i < 200000; ++i) {
    Extended a{random() | (std::uint64_t{1} << 63), static_cast<int>(random() % 400) - 263};
    Extended b{random() | (std::uint64_t{1} << 63), static_cast<int>(random() % 400) - 263};
    if (i % 4 == 0) b.significand |= 0xffffffff00000000u;
    if (i % 8 == 1) a.significand = ~std::uint64_t{0} - (random() & 0xff);
    const long double la = toLongDouble(a), lb = toLongDouble(b);
    ASSERT_EQ(recio::multiply(a, b), fromLongDouble(la * lb))
        << std::hex << a.significand << " " << b.significand;
    ASSERT_EQ(recio::divide(a, b), fromLongDouble(la / lb))
        << std::hex << a.significand << " " << b.significand;
  }
}

TEST(Extended, PowersMatchTheCompiledLiterals) {
  const long double literals[] = {1e1L,   1e2L,   1e4L,   1e8L,    1e16L,   1e32L,  1e64L,
                                  1e128L, 1e256L, 1e512L, 1e1024L, 1e2048L, 1e4096L};
  for (std::size_t i = 0; i < recio::kPowersOfTenSquared.size(); ++i) {
    EXPECT_EQ(recio::kPowersOfTenSquared[i], fromLongDouble(literals[i])) << i;
  }
}

#endif

}  // namespace
