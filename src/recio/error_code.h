// Run-time failure codes: a group number in the high byte, the number within it below.
#pragma once

#include <cstdint>

namespace recio {

/// Shown as the group's two letters, a hyphen and the number plus one in two digits.
enum class ErrorCode : std::uint16_t {
  kNone = 0,       ///< no failure (group 0 has no letters and is never raised)
  kCP01 = 0x0600,  ///< the processor refused an instruction or a memory access
  kFM19 = 0x1112,  ///< a layout reverted without having used a field
  kIO02 = 0x1701,  ///< a statement begun while another is in progress
  kIO07 = 0x1706,  ///< malformed free-form input
  kIO09 = 0x1708,  ///< a read, write, open or close refused; end of file
  kIO10 = 0x1709,  ///< a value of the wrong kind for its field
  kIO11 = 0x170a,  ///< a logical, character or complex value given for a number
  kIO24 = 0x1717,  ///< unit number above 999
  kIO26 = 0x1719,  ///< negative unit number
  kIO27 = 0x171a,  ///< record longer than the unit's record length
  kIO28 = 0x171b,  ///< an open keyword value that matches nothing
  kIO30 = 0x171d,  ///< a write on a unit that may only be read
  kIO37 = 0x1724,  ///< integer value out of range
  kIO38 = 0x1725,  ///< real value out of range
  kKO04 = 0x1803,  ///< integer division by zero
  kKO05 = 0x1804,  ///< keyboard interrupt during a statement
  kLI03 = 0x1902,  ///< square root of a negative number
  kMO02 = 0x1b01,  ///< memory for a unit or a record buffer not available
};

constexpr unsigned errorGroup(ErrorCode code) { return static_cast<unsigned>(code) >> 8; }
constexpr unsigned errorNumber(ErrorCode code) { return static_cast<unsigned>(code) & 0xffu; }

}  // namespace recio
