// One formatted write: a layout and its values into records on a unit.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

#include "recio/layout.h"

namespace recio {

/// A value handed to a write: a 32-bit integer or a double.
struct Value {
  enum class Kind : std::uint8_t { kInteger, kReal };
  Kind kind;
  std::int32_t integer = 0;
  double real = 0.0;
  constexpr Value(std::int32_t v)
      : kind(Kind::kInteger), integer(v) {}                  // NOLINT: implicit by design
  constexpr Value(double v) : kind(Kind::kReal), real(v) {}  // NOLINT: implicit by design
};

/// Writes on the console output unit. Never returns on failure.
void writeFormatted(Layout layout, std::span<const Value> values = {});

/// Writes on the connected unit `unit`. Never returns on failure.
void writeFormatted(std::int32_t unit, Layout layout, std::span<const Value> values = {});

inline void writeFormatted(std::int32_t unit, Layout layout, std::initializer_list<Value> values) {
  writeFormatted(unit, layout, std::span<const Value>(values.begin(), values.size()));
}

}  // namespace recio
