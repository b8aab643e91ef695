// Run-time failure codes, each written as its group's letters and its number as the user sees it.
#pragma once

#include <cstdint>
#include <string_view>

namespace recio {

/// Group numbers run from 0 to 31; group 0 has no letters and is never raised.
inline constexpr unsigned kErrorGroupCount = 32;

struct ErrorGroup {
  unsigned number;
  std::string_view letters;
};

/// The groups that have letters; every other group number shows two blanks.
inline constexpr ErrorGroup kErrorGroups[] = {
    {6, "CP"}, {15, "EX"}, {17, "FM"}, {23, "IO"}, {24, "KO"}, {25, "LI"}, {27, "MO"}, {28, "PC"},
};

/// The two letters a group is shown with; two blanks for a group that has none.
constexpr std::string_view groupLetters(unsigned group) {
  for (const ErrorGroup& g : kErrorGroups) {
    if (g.number == group) return g.letters;
  }
  return "  ";
}

/// The 16-bit value of the code shown as `letters` and `shown` ("IO", 9 for IO-09): the
/// group in the high byte, the number within the group counted from 0 in the low byte.
/// Letters that name no group, or a number that two digits cannot show, fail the constant
/// evaluation, and so the build.
consteval std::uint16_t errorCode(std::string_view letters, unsigned shown) {
  if (shown < 1 || shown > 99) throw "a failure code is shown with two digits, from 01";
  for (const ErrorGroup& g : kErrorGroups) {
    if (g.letters == letters) return static_cast<std::uint16_t>(g.number << 8 | (shown - 1));
  }
  throw "no failure group has these letters";
}

/// Shown as the group's two letters, a hyphen and the number plus one in two digits.
enum class ErrorCode : std::uint16_t {
  kNone = 0,                    ///< no failure (group 0 has no letters and is never raised)
  kCP01 = errorCode("CP", 1),   ///< the processor refused an instruction or a memory access
  kFM19 = errorCode("FM", 19),  ///< a layout reverted without having used a field
  kIO02 = errorCode("IO", 2),   ///< a statement begun while another is in progress
  kIO07 = errorCode("IO", 7),   ///< malformed free-form input
  kIO09 = errorCode("IO", 9),   ///< a read, write, open or close refused; end of file
  kIO10 = errorCode("IO", 10),  ///< a value of the wrong kind for its field
  kIO11 = errorCode("IO", 11),  ///< a logical, character or complex value given for a number
  kIO24 = errorCode("IO", 24),  ///< unit number above 999
  kIO26 = errorCode("IO", 26),  ///< negative unit number
  kIO27 = errorCode("IO", 27),  ///< record longer than the unit's record length
  kIO28 = errorCode("IO", 28),  ///< an open keyword value that matches nothing
  kIO30 = errorCode("IO", 30),  ///< a write on a unit that may only be read
  kIO37 = errorCode("IO", 37),  ///< integer value out of range
  kIO38 = errorCode("IO", 38),  ///< real value out of range
  kKO04 = errorCode("KO", 4),   ///< integer division by zero
  kKO05 = errorCode("KO", 5),   ///< keyboard interrupt during a statement
  kLI03 = errorCode("LI", 3),   ///< square root of a negative number
  kMO02 = errorCode("MO", 2),   ///< memory for a unit or a record buffer not available
};

constexpr unsigned errorGroup(ErrorCode code) { return static_cast<unsigned>(code) >> 8; }
constexpr unsigned errorNumber(ErrorCode code) { return static_cast<unsigned>(code) & 0xffu; }

}  // namespace recio
