// Record layouts as constant data: the items a formatted write interprets.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace recio {

enum class ItemKind : std::uint8_t {
  kLiteral,     ///< text stored at the position
  kSkip,        ///< nX: the position moves right by count
  kInteger,     ///< Iw.m
  kFixed,       ///< Fw.d
  kExponent,    ///< Dw.d
  kRecordEnd,   ///< /
  kNoAdvance,   ///< $: the next record ended keeps its line open
  kGroupBegin,  ///< n( : repeat count in count
  kGroupEnd,    ///< )
};

/// One element of a record layout. `count` is the repeat count of a field, a record
/// end or a group, and the n of a skip.
struct FormatItem {
  ItemKind kind = ItemKind::kLiteral;
  std::uint32_t count = 1;
  std::uint8_t width = 0;
  std::uint8_t digits = 0;  ///< m of Iw.m, d of Fw.d and Dw.d
  std::string_view text{};
};

using Layout = std::span<const FormatItem>;

constexpr FormatItem literal(std::string_view text) { return {ItemKind::kLiteral, 1, 0, 0, text}; }
constexpr FormatItem skip(std::uint32_t n) { return {ItemKind::kSkip, n, 0, 0, {}}; }
constexpr FormatItem integerField(std::uint8_t w, std::uint8_t m = 1, std::uint32_t repeat = 1) {
  return {ItemKind::kInteger, repeat, w, m, {}};
}
constexpr FormatItem fixedField(std::uint8_t w, std::uint8_t d, std::uint32_t repeat = 1) {
  return {ItemKind::kFixed, repeat, w, d, {}};
}
constexpr FormatItem exponentField(std::uint8_t w, std::uint8_t d, std::uint32_t repeat = 1) {
  return {ItemKind::kExponent, repeat, w, d, {}};
}
constexpr FormatItem recordEnd(std::uint32_t repeat = 1) {
  return {ItemKind::kRecordEnd, repeat, 0, 0, {}};
}
constexpr FormatItem noAdvance() { return {ItemKind::kNoAdvance, 1, 0, 0, {}}; }
constexpr FormatItem groupBegin(std::uint32_t repeat = 1) {
  return {ItemKind::kGroupBegin, repeat, 0, 0, {}};
}
constexpr FormatItem groupEnd() { return {ItemKind::kGroupEnd, 1, 0, 0, {}}; }

}  // namespace recio
