// Character-exact fields for the integer, fixed-point and exponent renderers.
#include "recio/render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

std::string integerField(std::int32_t v, unsigned w, unsigned m) {
  std::string out(w, '?');
  recio::renderInteger(v, w, m, out.data());
  return out;
}

std::string fixedField(double x, unsigned w, unsigned d) {
  std::string out(w, '?');
  recio::renderFixed(x, w, d, out.data());
  return out;
}

std::string exponentField(double x, unsigned w, unsigned d) {
  std::string out(w, '?');
  recio::renderExponent(x, w, d, out.data());
  return out;
}

struct IntegerCase {
  std::int32_t v;
  unsigned w, m;
  const char* expected;
};

TEST(RenderInteger, FieldsOfTheTable) {
  const IntegerCase cases[] = {
      {0, 3, 1, "  0"},
      {-99, 3, 1, "-99"},
      {-100, 3, 1, "***"},
      {1000, 3, 1, "***"},
      {999, 3, 1, "999"},
      {8, 5, 1, "    8"},
      {20000, 5, 1, "20000"},
      {-2147483647 - 1, 11, 1, "-2147483648"},
      {-2147483647 - 1, 10, 1, "**********"},
      {2147483647, 12, 1, "  2147483647"},
      {7, 5, 3, "  007"},
      {-7, 5, 3, " -007"},
      {-7, 4, 3, "-007"},
      {-7, 3, 3, "***"},  // the sign needs a column of its own
      {0, 3, 0, "   "},
      {0, 3, 2, " 00"},
      {5, 0, 1, ""},
      {12, 6, 0, "    12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "I" << c.w << "." << c.m << " of " << c.v);
    EXPECT_EQ(integerField(c.v, c.w, c.m), c.expected);
  }
}

struct RealCase {
  double x;
  unsigned w, d;
  const char* expected;
};

TEST(RenderFixed, FieldsOfTheTable) {
  const RealCase cases[] = {
      {0.0, 10, 5, "   0.00000"},
      {-0.0, 10, 5, "   0.00000"},
      {0.999994, 10, 5, "   0.99999"},
      {0.77, 10, 5, "   0.77000"},
      {-1.13331, 10, 5, "  -1.13331"},
      {1234.5, 10, 5, "1234.50000"},
      {9999.999994, 10, 5, "9999.99999"},
      {99999.0, 10, 5, "**********"},
      {-999.999994, 10, 5, "-999.99999"},
      {-1234.5, 10, 5, "**********"},
      {1e300, 10, 5, "**********"},
      {5e-324, 10, 5, "   0.00000"},
      {kInf, 10, 5, "       inf"},
      {-kInf, 10, 5, "      -inf"},
      {kNan, 10, 5, "       nan"},
      {-kNan, 10, 5, "      -nan"},
      {kInf, 2, 5, "**"},
      {-kNan, 3, 0, "***"},
      {kNan, 3, 0, "nan"},  // a field exactly as wide as the word
      {-kInf, 4, 0, "-inf"},
      // The point is always written; the zero before it goes first when space is short.
      {2.5, 5, 0, "   3."},
      {0.4, 5, 0, "   0."},
      {0.4, 1, 0, "."},
      {0.5, 4, 2, "0.50"},
      {0.5, 3, 2, ".50"},
      {-0.5, 4, 2, "-.50"},
      {-0.5, 2, 2, "**"},
      {0.0, 2, 1, ".0"},
      {0.0049, 6, 2, "  0.00"},
      {0.00096, 6, 2, "  0.00"},
      {123456789012.0, 20, 3, "    123456789012.000"},
      {1e22, 30, 2, "    10000000000000000000000.00"},  // more integer digits than are kept
      {0.1, 30, 20, "        0.10000000000000000555"},
      {1.0, 0, 3, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "F" << c.w << "." << c.d << " of " << c.x);
    EXPECT_EQ(fixedField(c.x, c.w, c.d), c.expected);
  }
}

TEST(RenderExponent, FieldsOfTheTable) {
  const RealCase cases[] = {
      {1.0, 20, 10, "    0.1000000000D+01"},
      {0.0, 20, 10, "    0.0000000000D+00"},
      {-0.0, 20, 10, "    0.0000000000D+00"},
      {-1.455089177, 20, 10, "   -0.1455089177D+01"},
      {0.5, 20, 10, "    0.5000000000D+00"},
      {0.05, 20, 10, "    0.5000000000D-01"},
      {98765432.125, 20, 10, "    0.9876543213D+08"},
      {0.0625, 20, 10, "    0.6250000000D-01"},
      {-1e99, 20, 10, "   -0.1000000000+100"},
      {1.5e200, 20, 10, "    0.1500000000+201"},
      {1.7976931348623157e308, 20, 10, "    0.1797693135+309"},
      {2e-100, 20, 10, "    0.2000000000D-99"},
      {1e-100, 20, 10, "    0.1000000000-099"},
      {1e-101, 20, 10, "    0.1000000000-100"},
      {4.9406564584124654e-324, 20, 10, "    0.4940656458-323"},
      {kInf, 20, 10, "                 inf"},
      {-kInf, 20, 10, "                -inf"},
      {kNan, 20, 10, "                 nan"},
      {-kNan, 20, 10, "                -nan"},
      // Fitting: the leading zero goes first, then the field fills with asterisks.
      {1.5, 9, 2, " 0.15D+01"},
      {1.5, 8, 2, "0.15D+01"},
      {1.5, 7, 2, ".15D+01"},
      {-1.5, 8, 2, "-.15D+01"},
      {1.5, 6, 2, "******"},
      {1e-200, 7, 1, "0.1-199"},
      {0.3, 25, 20, ".29999999999999998889D+00"},  // 24 digits produced, 20 kept: no rounding
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "D" << c.w << "." << c.d << " of " << c.x);
    EXPECT_EQ(exponentField(c.x, c.w, c.d), c.expected);
  }
}

// One test per rounding rule, fixed-point (F) and exponent (D) fields side by side.
struct RoundingCase {
  char kind;
  double x;
  unsigned w, d;
  const char* expected;
};

void expectFields(std::initializer_list<RoundingCase> cases) {
  for (const RoundingCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << c.w << "." << c.d << " of " << c.x);
    EXPECT_EQ(c.kind == 'F' ? fixedField(c.x, c.w, c.d) : exponentField(c.x, c.w, c.d), c.expected);
  }
}

TEST(RenderRounding, HalfGoesAwayFromZero) {
  expectFields({
      {'F', 0.015625, 10, 5, "   0.01563"},  // 2^-6: an exact 5 in the binary value
      {'F', -0.015625, 10, 5, "  -0.01563"},
      {'F', -0.000005, 10, 5, "  -0.00001"},
      {'F', 0.007, 6, 2, "  0.01"},                         // up into the last place
      {'D', 1234567.8125, 20, 10, "    0.1234567813D+07"},  // an exact 5 at the eleventh digit
  });
}

TEST(RenderRounding, CarryMakesANewLeadingDigit) {
  expectFields({
      {'F', 0.999996, 10, 5, "   1.00000"},
      {'D', 9999999999.6, 20, 10, "    0.1000000000D+11"},  // ten nines
      {'D', -0.099999999996, 20, 10, "   -0.1000000000D+00"},
      {'D', 0.7, 10, 0, "   0.1D+01"},  // no digits asked for: the carry still shows its 1
  });
}

TEST(RenderRounding, ZeroResultDropsItsSign) {
  expectFields({
      {'F', -0.000004, 10, 5, "   0.00000"},
      {'D', 0.3, 10, 0, "   0.0D+00"},  // the zero result is the digit 0
      {'D', -0.3, 10, 0, "   0.0D+00"},
  });
}

TEST(RenderRounding, ExponentWidthFollowsTheValueBeforeRounding) {
  expectFields({
      // Two exponent digits were chosen for the value, and its rounding needs three.
      {'D', 9.9999999999999e98, 20, 10, "********************"},
      {'D', 1e99, 20, 10, "    0.1000000000+100"},
  });
}

TEST(RenderRounding, RoundingPastTheFieldIsAsterisks) {
  expectFields({
      {'F', 9999.999996, 10, 5, "**********"},  // rounds to five integer digits
      {'F', -999.999996, 10, 5, "**********"},
  });
}

// Every width and digit count writes exactly w characters and nothing beyond them.
TEST(Render, EveryOperandWritesExactlyTheField) {
  const double values[] = {0.0,
                           -0.0,
                           1.0,
                           -0.015625,
                           123.456,
                           -9.5e15,
                           1.7976931348623157e308,
                           -4.9406564584124654e-324,
                           1e-100,
                           kInf,
                           -kNan};
  const std::int32_t integers[] = {0, -1, 42, -2147483647 - 1, 2147483647};
  constexpr unsigned kGuard = 16;
  std::vector<char> buffer(255 + kGuard);
  auto checkGuard = [&](unsigned w) {
    for (unsigned i = w; i < buffer.size(); ++i) {
      if (buffer[i] != '#') return false;
    }
    for (unsigned i = 0; i < w; ++i) {
      if (buffer[i] == '#' || buffer[i] == '\0') return false;
    }
    return true;
  };
  for (unsigned w = 0; w <= 255; ++w) {
    for (unsigned d = 0; d <= 255; ++d) {
      for (double x : values) {
        std::memset(buffer.data(), '#', buffer.size());
        recio::renderFixed(x, w, d, buffer.data());
        ASSERT_TRUE(checkGuard(w)) << "F" << w << "." << d << " of " << x;
        std::memset(buffer.data(), '#', buffer.size());
        recio::renderExponent(x, w, d, buffer.data());
        ASSERT_TRUE(checkGuard(w)) << "D" << w << "." << d << " of " << x;
      }
      for (std::int32_t v : integers) {
        std::memset(buffer.data(), '#', buffer.size());
        recio::renderInteger(v, w, d, buffer.data());
        ASSERT_TRUE(checkGuard(w)) << "I" << w << "." << d << " of " << v;
      }
    }
  }
}

TEST(Render, WidestFieldsKeepTheirDigits) {
  const std::string f = fixedField(-1.0 / 3.0, 255, 252);
  EXPECT_EQ(f.substr(0, 23), "-0.33333333333333331482");
  EXPECT_EQ(f.find_first_not_of('0', 23), std::string::npos);
  const std::string e = exponentField(1.0 / 3.0, 255, 249);
  EXPECT_EQ(e.substr(0, 22), "0.33333333333333331482");
  EXPECT_EQ(e.substr(e.size() - 4), "D+00");
}

}  // namespace
