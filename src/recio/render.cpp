// Numbers into fixed-width text fields: digits first, then sign, point, padding and fitting.
#include "recio/render.h"

#include <cmath>
#include <cstring>

#include "recio/extended.h"
#include "text/library_bridge.h"

namespace recio {
namespace {

void fill(char* out, unsigned count, char c) { std::memset(out, c, count); }

/// Right-justifies "inf", "nan", "-inf" or "-nan"; asterisks when the field is narrower.
void renderSpecial(double x, unsigned w, char* out) {
  const bool minus = std::signbit(x);
  const char* word = std::isnan(x) ? "nan" : "inf";
  const unsigned length = minus ? 4 : 3;
  if (length > w) {
    fill(out, w, '*');
    return;
  }
  fill(out, w - length, ' ');
  char* p = out + (w - length);
  if (minus) *p++ = '-';
  std::memcpy(p, word, 3);
}

/// The digit of the decimal place with the given index from the first kept digit, or the
/// zero that pads the kept digits on either side.
char digitAt(const DecimalDigits& r, long index) {
  return index >= 0 && index < r.count ? r.digits[index] : '0';
}

/// Three digits of the exponent magnitude, of which the last `count` are written.
void writeExponentDigits(unsigned magnitude, unsigned count, char* out) {
  char all[3] = {static_cast<char>('0' + magnitude / 100),
                 static_cast<char>('0' + magnitude / 10 % 10),
                 static_cast<char>('0' + magnitude % 10)};
  std::memcpy(out, all + (3 - count), count);
}

// The bit patterns of positive doubles order like the values, and an integer comparison
// cannot be carried out in excess precision.
constexpr std::uint64_t kBitsOf1e99 = bridge::bit_cast<std::uint64_t>(1e99);
constexpr std::uint64_t kBitsOf1em100 = bridge::bit_cast<std::uint64_t>(1e-100);

/// A number's body as a field is to hold it: its full length (sign included), whether its
/// leading 0 may go, and its sign.
struct FieldBody {
  unsigned long length;
  bool zeroDroppable;
  bool minus;
};

/// Where the body goes in the field, and whether its leading 0 went.
struct Fitted {
  char* body;  ///< after the blanks and the sign; nullptr when the field is all asterisks
  bool droppedZero;
};

// Sign and fitting, shared by fixed-point and exponent fields: a body whose leading 0 may go
// loses it when the field is one column too narrow, and a field still too narrow is all
// asterisks.
Fitted fitField(char* out, unsigned w, FieldBody field) {
  unsigned long length = field.length;
  const bool dropZero = length > w && field.zeroDroppable;
  if (dropZero) --length;
  if (length > w) {
    fill(out, w, '*');
    return {nullptr, dropZero};
  }
  const unsigned blanks = w - static_cast<unsigned>(length);
  fill(out, blanks, ' ');
  char* o = out + blanks;
  if (field.minus) *o++ = '-';
  return {o, dropZero};
}

}  // namespace

void renderInteger(std::int32_t v, unsigned w, unsigned m, char* out) {
  if (v == 0 && m == 0) {
    fill(out, w, ' ');
    return;
  }
  const bool negative = v < 0;
  std::uint32_t magnitude =
      negative ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
  char digits[10];
  unsigned count = 0;
  do {
    digits[9 - count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  const unsigned k = m > count ? m : count;
  if (w < k || (negative && w == k)) {
    fill(out, w, '*');
    return;
  }
  const unsigned blanks = w - k - (negative ? 1 : 0);
  fill(out, blanks, ' ');
  char* p = out + blanks;
  if (negative) *p++ = '-';
  fill(p, k - count, '0');
  std::memcpy(p + (k - count), digits + (10 - count), count);
}

void renderFixed(double x, unsigned w, unsigned d, char* out) {
  if (!std::isfinite(x)) {
    renderSpecial(x, w, out);
    return;
  }
  const DecimalDigits r = decimalDigits(x, DigitsKind::kFixed, d);
  const long p = r.exponent + 1;  // integer digits; 0 or less below one
  const long integerPart = p > 0 ? p : 1;
  const unsigned long length = static_cast<unsigned long>(integerPart) + 1 + d + (r.minus ? 1 : 0);
  const Fitted fitted =
      fitField(out, w, {.length = length, .zeroDroppable = p <= 0 || r.isZero(), .minus = r.minus});
  if (!fitted.body) return;
  char* o = fitted.body;
  const bool dropZero = fitted.droppedZero;
  if (p <= 0) {
    if (!dropZero) *o++ = '0';
  } else {
    for (long i = 0; i < p; ++i) *o++ = digitAt(r, i);
    if (dropZero) --o;  // only the zero result gets here; its body starts with the 0
  }
  *o++ = '.';
  // The place k after the point holds the digit with index p + k.
  for (unsigned k = 0; k < d; ++k) *o++ = digitAt(r, p + static_cast<long>(k));
}

void renderExponent(double x, unsigned w, unsigned d, char* out) {
  if (!std::isfinite(x)) {
    renderSpecial(x, w, out);
    return;
  }
  // The exponent's width is chosen from the value before rounding.
  const std::uint64_t absBits = bridge::bit_cast<std::uint64_t>(x) & ~(std::uint64_t{1} << 63);
  const bool letter = absBits == 0 || (absBits > kBitsOf1em100 && absBits < kBitsOf1e99);
  const unsigned exponentDigits = letter ? 2 : 3;

  const DecimalDigits r = decimalDigits(x, DigitsKind::kExponent, d);
  const int printed = r.isZero() ? 0 : r.exponent + 1;
  const unsigned magnitude = static_cast<unsigned>(printed < 0 ? -printed : printed);
  if (magnitude >= (letter ? 100u : 1000u)) {
    fill(out, w, '*');
    return;
  }
  // With no digits asked for, a value rounding up still shows its single digit 1.
  const unsigned shown = r.count > d ? r.count : d;
  const unsigned long length =
      2ul + shown + (letter ? 1 : 0) + 1 + exponentDigits + (r.minus ? 1 : 0);
  const Fitted fitted =
      fitField(out, w, {.length = length, .zeroDroppable = true, .minus = r.minus});
  if (!fitted.body) return;
  char* o = fitted.body;
  if (!fitted.droppedZero) *o++ = '0';
  *o++ = '.';
  for (unsigned k = 0; k < shown; ++k) *o++ = digitAt(r, k);
  if (letter) *o++ = 'D';
  *o++ = printed < 0 ? '-' : '+';
  writeExponentDigits(magnitude, exponentDigits, o);
}

}  // namespace recio
