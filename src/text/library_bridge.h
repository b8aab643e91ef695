// What an older C++ library lacks of the standard one the programs are written against, supplied
// only where it is missing; everywhere else the names below are the standard library's own.
// The web build's library (libc++ 13) has neither std::bit_cast nor the floating-point forms of
// std::from_chars and std::to_chars. Callers write bridge::bit_cast, bridge::from_chars and
// bridge::to_chars, which resolve to the standard functions where the library has them.
#pragma once

#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>
#include <type_traits>

#if !defined(__cpp_lib_bit_cast)
#define MORVA_BRIDGE_BIT_CAST 1
#endif
// libc++ names no feature-test macro for these (it has the integer forms only); libstdc++ and the
// Microsoft library define __cpp_lib_to_chars once the floating-point forms are in.
#if defined(_LIBCPP_VERSION) && !defined(__cpp_lib_to_chars)
#define MORVA_BRIDGE_FLOAT_CHARS 1
#endif

namespace bridge {

#if MORVA_BRIDGE_BIT_CAST
// The compiler's built-in, since the number renderer needs the cast in constant expressions.
template <class To, class From>
requires(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
         std::is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
#else
using std::bit_cast;
#endif

using std::from_chars;
using std::to_chars;

#if MORVA_BRIDGE_FLOAT_CHARS
namespace detail {

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

inline bool startsWithNoCase(const char* first, const char* last, const char* word) {
  for (; *word != '\0'; ++first, ++word) {
    if (first == last) return false;
    char c = *first;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != *word) return false;
  }
  return true;
}

}  // namespace detail

// from_chars for double, on the C library's strtod, which is correctly rounded in the web
// build's C library (it reads the whole decimal exactly). strtod's own grammar is wider (leading
// blanks, '+', hexadecimal, the locale's point), so the span from_chars accepts is found here
// first and only that is handed over, NUL-terminated. Results as the standard library gives
// them: a value that overflows, or that is not zero but rounds to zero, is out of range and
// leaves `value` as it was; a subnormal result is a value.
inline std::from_chars_result from_chars(const char* first, const char* last, double& value,
                                         std::chars_format format = std::chars_format::general) {
  const char* p = first;
  if (p != last && *p == '-') ++p;
  bool special = false;
  if (detail::startsWithNoCase(p, last, "inf")) {
    p += detail::startsWithNoCase(p, last, "infinity") ? 8 : 3;
    special = true;
  } else if (detail::startsWithNoCase(p, last, "nan")) {
    p += 3;
    // "nan(chars)" only when the parenthesis closes; otherwise "nan" alone.
    const char* q = p;
    if (q != last && *q == '(') {
      ++q;
      while (q != last && (detail::isDigit(*q) || (*q >= 'a' && *q <= 'z') ||
                           (*q >= 'A' && *q <= 'Z') || *q == '_'))
        ++q;
      if (q != last && *q == ')') p = q + 1;
    }
    special = true;
  }
  bool nonzero = false;
  if (!special) {
    bool digits = false;
    const auto takeDigits = [&] {
      for (; p != last && detail::isDigit(*p); ++p) {
        digits = true;
        nonzero = nonzero || *p != '0';
      }
    };
    takeDigits();
    if (p != last && *p == '.') {
      ++p;
      takeDigits();
    }
    if (!digits) return {first, std::errc::invalid_argument};
    // The exponent counts only when it is whole; "1e" and "1e+" end before the 'e'.
    if (format != std::chars_format::fixed && p != last && (*p == 'e' || *p == 'E')) {
      const char* q = p + 1;
      if (q != last && (*q == '+' || *q == '-')) ++q;
      if (q != last && detail::isDigit(*q)) {
        while (q != last && detail::isDigit(*q)) ++q;
        p = q;
      }
    }
  }
  const std::string text(first, p);
  const double result = std::strtod(text.c_str(), nullptr);
  if (!special && (result == std::numeric_limits<double>::infinity() ||
                   result == -std::numeric_limits<double>::infinity() || (result == 0 && nonzero)))
    return {p, std::errc::result_out_of_range};
  value = result;
  return {p, std::errc{}};
}

// to_chars for double with a precision, which the standard defines as printf's conversion of
// the same format in the C locale; the web build's C library prints exactly (every digit of the
// binary value, then rounded), so printf itself serves.
inline std::to_chars_result to_chars(char* first, char* last, double value,
                                     std::chars_format format, int precision) {
  const char* const pattern = format == std::chars_format::fixed        ? "%.*f"
                              : format == std::chars_format::scientific ? "%.*e"
                              : format == std::chars_format::hex        ? "%.*a"
                                                                        : "%.*g";
  const int length = std::snprintf(nullptr, 0, pattern, precision, value);
  if (length < 0 || length > last - first) return {last, std::errc::value_too_large};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), pattern, precision, value);
  std::memcpy(first, text.data(), static_cast<std::size_t>(length));
  return {first + length, std::errc{}};
}
#endif

}  // namespace bridge
