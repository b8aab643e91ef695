// Environment look-up, absolute paths and the floating-point environment.
#include <fenv.h>
#include <limits.h>
#include <unistd.h>

#include <cmath>
#include <iterator>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/platform.h"

extern char** environ;

namespace {

TEST(EnvironmentTest, NamesMatchWholeWithLetterCaseIgnored) {
  char entries[][32] = {"PATH=/bin",  "morva_f01=first", "MORVA_F01=second",
                        "f01x=wrong", "-2=answers.txt",  "=hidden",
                        "EMPTY=",     "EQ=a=b",          "no-equals-sign"};
  char* table[std::size(entries) + 1] = {};
  for (std::size_t i = 0; i < std::size(entries); ++i) table[i] = entries[i];
  char** const saved = environ;
  environ = table;
  const struct Case {
    const char* name;
    std::optional<std::string> value;
  } cases[] = {
      {"Morva_F01", "first"},  // the first of several spellings wins
      {"f01", std::nullopt},   // a prefix of a name is no match
      {"-2", "answers.txt"},
      {"EMPTY", ""},
      {"eq", "a=b"},
      {"", std::nullopt},  // an entry without a name is never found
      {"no-equals-sign", std::nullopt},
      {"MISSING", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::findEnvironment(c.name), c.value);
  }
  environ = saved;
}

TEST(AbsolutePathTest, JoinsRelativeNamesAndRespectsTheLengthLimit) {
  char directory[PATH_MAX];
  ASSERT_NE(getcwd(directory, sizeof directory), nullptr);
  const std::string cwd = directory;
  const std::string prefix = cwd == "/" ? "/" : cwd + "/";
  EXPECT_EQ(platform::absolutePath("f01"), prefix + "f01");
  EXPECT_EQ(platform::absolutePath("no such dir/with blank"), prefix + "no such dir/with blank");
  EXPECT_EQ(platform::absolutePath("/tmp/morva.out"), "/tmp/morva.out");
  EXPECT_EQ(platform::absolutePath(""), std::nullopt);

  // PATH_MAX counts the terminating null: one character less is the longest path.
  const std::size_t room = PATH_MAX - 1 - prefix.size();
  EXPECT_EQ(platform::absolutePath(std::string(room, 'a')), prefix + std::string(room, 'a'));
  EXPECT_EQ(platform::absolutePath(std::string(room + 1, 'a')), std::nullopt);
  EXPECT_EQ(platform::absolutePath("/" + std::string(PATH_MAX - 1, 'a')), std::nullopt);
}

TEST(FloatingPointTest, RestoresNearestRoundingWithEveryExceptionMasked) {
  fesetround(FE_UPWARD);
#if defined(__GLIBC__)
  feenableexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
#endif
  platform::setFloatingPointEnvironment();
  EXPECT_EQ(fegetround(), FE_TONEAREST);
#if defined(__GLIBC__)
  EXPECT_EQ(fegetexcept(), 0);
#endif
  volatile double one = 1.0;
  volatile double zero = 0.0;
  volatile double tiny = 0x1p-53;
  EXPECT_EQ(one + tiny, 1.0);  // a tie rounds to even, not up
  EXPECT_TRUE(std::isinf(one / zero));
  EXPECT_TRUE(std::isnan(zero / zero));
}

}  // namespace
