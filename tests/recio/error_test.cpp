// Failure codes: each code's 16-bit value, the text a diagnostic shows for it and its message.
#include "recio/error.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace recio {
namespace {

struct CodeCase {
  ErrorCode code;
  std::uint16_t value;  ///< group number in the high byte, number within it from 0 below
  std::string_view shown;
  std::string_view message;
};

// Every code the record layer can raise, written out as the user and a log reader meet it.
constexpr CodeCase kCodes[] = {
    {ErrorCode::kCP01, 0x0600, "CP-01", "the processor refused an instruction or a memory access"},
    {ErrorCode::kFM19, 0x1112, "FM-19",
     "record layout reverted without a field for the values left"},
    {ErrorCode::kIO02, 0x1701, "IO-02", "I/O statement begun while another is in progress"},
    {ErrorCode::kIO07, 0x1706, "IO-07", "syntax error in free-form input"},
    {ErrorCode::kIO09, 0x1708, "IO-09", "I/O failure: %s"},
    {ErrorCode::kIO10, 0x1709, "IO-10", "value of the wrong kind for its field"},
    {ErrorCode::kIO11, 0x170a, "IO-11", "logical, character or complex value given for a number"},
    {ErrorCode::kIO24, 0x1717, "IO-24", "unit number above 999"},
    {ErrorCode::kIO26, 0x1719, "IO-26", "negative unit number"},
    {ErrorCode::kIO27, 0x171a, "IO-27", "record longer than the record length of the unit"},
    {ErrorCode::kIO28, 0x171b, "IO-28", "unknown value for %s in open request"},
    {ErrorCode::kIO30, 0x171d, "IO-30", "write on a unit that may only be read"},
    {ErrorCode::kIO37, 0x1724, "IO-37", "integer value out of range"},
    {ErrorCode::kIO38, 0x1725, "IO-38", "real value out of range"},
    {ErrorCode::kKO04, 0x1803, "KO-04", "integer division by zero"},
    {ErrorCode::kKO05, 0x1804, "KO-05", "keyboard interrupt"},
    {ErrorCode::kLI03, 0x1902, "LI-03", "square root of a negative number"},
    {ErrorCode::kMO02, 0x1b01, "MO-02", "not enough memory for a unit or its record buffer"},
};

TEST(ErrorCodes, ValueShownTextAndMessageOfEveryCode) {
  for (const CodeCase& c : kCodes) {
    SCOPED_TRACE(std::string(c.shown));
    EXPECT_EQ(static_cast<std::uint16_t>(c.code), c.value);
    const ShownCode shown = shownCode(c.code);
    EXPECT_EQ(std::string_view(shown.text, sizeof shown.text), c.shown);
    EXPECT_EQ(errorMessage(c.code), c.message);
  }
}

TEST(ErrorCodes, GroupsWithoutLettersShowBlanks) {
  // Numbers at the edges of the two digits, and groups that have no letters.
  constexpr struct {
    std::uint16_t value;
    std::string_view shown;
  } kCases[] = {
      {0x0000, "  -01"}, {0x1700, "IO-01"}, {0x1762, "IO-99"}, {0x0700, "  -01"},
      {0x1f05, "  -06"}, {0x1c03, "PC-04"}, {0x0f02, "EX-03"},
  };
  for (const auto& c : kCases) {
    const ShownCode shown = shownCode(static_cast<ErrorCode>(c.value));
    EXPECT_EQ(std::string_view(shown.text, sizeof shown.text), c.shown) << c.value;
  }
  EXPECT_EQ(errorMessage(static_cast<ErrorCode>(0x1700)), "unknown failure");
}

}  // namespace
}  // namespace recio
