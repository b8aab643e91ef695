// Any double and any integer into fields of every width and digit count 0..255: exactly
// w characters, nothing written outside them, only the characters a field may hold,
// and a value that reads back within half a unit of its last shown digit.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "recio/render.h"

namespace {

constexpr unsigned kGuard = 16;
constexpr char kUnwritten = '\0';
constexpr char kGuardByte = '\x5a';

/// Renders into a field with guard bytes on both sides and checks them.
template <class Render>
std::string field(unsigned w, Render render) {
  char area[kGuard + 255 + kGuard];
  std::memset(area, kGuardByte, sizeof area);
  std::memset(area + kGuard, kUnwritten, w);
  render(area + kGuard);
  for (unsigned i = 0; i < kGuard; ++i) {
    if (area[i] != kGuardByte || area[kGuard + w + i] != kGuardByte) std::abort();
  }
  std::string text(area + kGuard, w);
  for (char c : text) {
    const bool allowed = c == ' ' || c == '-' || c == '+' || c == '.' || c == '*' || c == 'D' ||
                         (c >= '0' && c <= '9') || c == 'i' || c == 'n' || c == 'f' || c == 'a';
    if (!allowed) std::abort();  // also catches a character left unwritten
  }
  return text;
}

/// Names the faulty field before stopping, so that a finding explains itself.
[[noreturn]] void fail(const char* what, const std::string& text, double x, unsigned w,
                       unsigned d) {
  std::fprintf(stderr, "%s: [%s] for %.17g, w=%u d=%u\n", what, text.c_str(), x, w, d);
  std::abort();
}

bool allAsterisks(const std::string& text) {
  return text.find_first_not_of('*') == std::string::npos;
}

std::string trimmed(const std::string& text) { return text.substr(text.find_first_not_of(' ')); }

void checkInteger(std::int32_t v, unsigned w, unsigned m) {
  const std::string text = field(w, [&](char* out) { recio::renderInteger(v, w, m, out); });
  if (w == 0 || allAsterisks(text) || (v == 0 && m == 0)) return;
  const std::string digits = trimmed(text);
  if (std::strtoll(digits.c_str(), nullptr, 10) != v) std::abort();
  if (digits.size() - (v < 0 ? 1 : 0) < m) std::abort();  // at least m digits
}

/// The rendered text as a number, or NaN when it is no number. Read in long double, whose
/// range holds a rounded-up 0.18+309 that no double holds.
long double readBack(std::string text) {
  text = trimmed(text);
  if (text == ".") return 0.0L;  // zero in a field too narrow for its leading 0
  // "0.12D+03" and "0.12+103" both mean 0.12 times ten to the exponent.
  const auto letter = text.find('D');
  if (letter != std::string::npos) {
    text[letter] = 'E';
  } else {
    const auto sign = text.find_last_of("+-");
    if (sign != std::string::npos && sign > 0) text.insert(sign, "E");
  }
  char* end = nullptr;
  const long double value = std::strtold(text.c_str(), &end);
  return *end == '\0' ? value : std::nanl("");
}

void checkReal(double x, unsigned w, unsigned d) {
  const std::string fixed = field(w, [&](char* out) { recio::renderFixed(x, w, d, out); });
  const std::string exponent = field(w, [&](char* out) { recio::renderExponent(x, w, d, out); });
  if (!std::isfinite(x) || w == 0) return;
  // The digits come from a 64-bit significand: beyond about 19 of them only the
  // decimal rounding bound is meaningful, hence the relative slack.
  const long double slack = std::fabs(static_cast<long double>(x)) * 0x1p-52L;
  if (!allAsterisks(fixed)) {
    const long double back = readBack(fixed);
    const long double bound =
        0.5L * std::pow(10.0L, -static_cast<long double>(d)) * (1 + 1e-12L) + slack;
    if (!(std::fabs(back - x) <= bound)) fail("Fw.d reads back wrong", fixed, x, w, d);
  }
  if (!allAsterisks(exponent)) {
    const long double back = readBack(exponent);
    const auto mantissa = trimmed(exponent);
    const auto point = mantissa.find('.');
    const auto end = mantissa.find_first_of("D+-", point);
    const auto shown = static_cast<double>(end - point - 1);
    const double scale = x == 0.0 ? 0.0 : std::floor(std::log10(std::fabs(x))) + 2;
    const long double bound =
        0.5L * std::pow(10.0L, static_cast<long double>(scale - shown)) * (1 + 1e-12L) + slack;
    if (!(std::fabs(back - x) <= bound)) fail("Dw.d reads back wrong", exponent, x, w, d);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 + sizeof(double) + sizeof(std::int32_t)) return 0;
  const unsigned w = data[0];
  const unsigned d = data[1];
  double x = 0.0;
  std::int32_t v = 0;
  std::memcpy(&x, data + 2, sizeof x);
  std::memcpy(&v, data + 2 + sizeof x, sizeof v);
  checkInteger(v, w, d);
  checkReal(x, w, d);
  return 0;
}
