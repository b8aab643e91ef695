// Renders and converts a great many pseudo-random numbers, the same ones from the same seed on
// every build, in every way the programs do, and prints a digest of each kind of result, so that
// a build whose library or compiler differs (the web build above all) can be held to the native
// results: the fields of the two files (Dw.d, Fw.d, Iw.m), the free-form conversions of the
// answers, and morva-view's number reading and writing through the library bridge.
// Usage: number_digest SEED COUNT [--lines]   (--lines prints every result instead, for a diff)
#include "platform/platform.h"
#include "recio/convert.h"
#include "recio/render.h"
#include "text/library_bridge.h"
#include "view/fixed_text.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

namespace {

// The engine's sequence is fixed by the standard; the library's distributions are not, so every
// value below is made from its raw 64-bit outputs.
std::mt19937_64 engine;
std::uint64_t next() { return engine(); }
std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }

bool printLines = false;

void emit(std::string_view text) {
  const platform::Handle out = platform::stdHandle(platform::StdStream::Output);
  while (!text.empty()) {
    const auto result = platform::writeBytes(out, text.data(), text.size());
    if (result.error || result.count == 0) std::exit(3);
    text.remove_prefix(result.count);
  }
}

std::string hex(std::uint64_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i, value >>= 4)
    text[static_cast<std::size_t>(i)] = kDigits[value & 15];
  return text;
}

// One kind of result: its lines folded into a 64-bit FNV-1a digest, or printed.
struct Digest {
  std::string_view name;
  std::uint64_t count = 0;
  std::uint64_t hash = 0xcbf29ce484222325u;

  void add(std::string_view line) {
    ++count;
    if (printLines) {
      emit(name);
      emit(" ");
      emit(line);
      emit("\n");
      return;
    }
    for (const char c : line) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
    hash = (hash ^ '\n') * 0x100000001b3u;
  }

  void report() const {
    if (printLines) return;
    emit(std::string(name) + " " + std::to_string(count) + " " + hex(hash) + "\n");
  }
};

std::uint64_t bitsOf(double x) { return bridge::bit_cast<std::uint64_t>(x); }

// Doubles of many kinds: any bit pattern (infinities, NaNs and subnormals among them), values of
// the sizes the files hold, decimals on a rounding boundary of the fields, and tiny and huge ones.
double randomDouble() {
  switch (below(6)) {
    case 0:
      return bridge::bit_cast<double>(next());
    case 1: {  // a random significand at a decimal scale from 1e-12 to 1e12
      const double significand = static_cast<double>(next() >> 11) / 9007199254740992.0;
      double scale = 1;
      for (auto e = below(25); e > 0; --e) scale *= 10;
      const double x = significand * scale / 1e12;
      return next() & 1 ? -x : x;
    }
    case 2: {  // k / 10^d plus a half unit of the last place of Fw.5 or Dw.10
      const auto k = static_cast<double>(below(100000000));
      const double x = (k + 0.5) / (below(2) ? 1e5 : 1e10);
      return next() & 1 ? -x : x;
    }
    case 3: {  // near 1e99 and 1e-100, where Dw.d's exponent changes form
      const double x = below(2) ? 1e99 : 1e-100;
      std::uint64_t bits = bitsOf(x) + below(64) - 32;
      return bridge::bit_cast<double>(bits);
    }
    case 4: {  // a subnormal
      return bridge::bit_cast<double>(next() & 0x000fffffffffffffu);
    }
    default: {  // an integer-valued double up to 2^62
      return static_cast<double>(next() >> (2 + below(60)));
    }
  }
}

std::int32_t randomInteger() {
  const std::uint64_t raw = next();
  const auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(raw));
  switch (below(3)) {
    case 0:
      return value;
    case 1:
      return value % 100000;
    default:
      return value % 1000;
  }
}

std::string digits(std::size_t n, bool leadingNonzero) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i)
    text += static_cast<char>('0' + (i == 0 && leadingNonzero ? 1 + below(9) : below(10)));
  return text;
}

// A free-form real as a user may type it: up to 25 digits with the point anywhere or nowhere,
// an exponent written with E, D or Q (either case) or with its sign alone, reaching past both
// ends of the doubles; exact halfway points between neighbouring doubles; a malformed few.
std::string randomRealToken() {
  std::string token;
  if (below(4) == 0) token += below(2) ? '-' : '+';
  switch (below(4)) {
    case 0: {  // an odd integer in [2^53, 2^54) times 2^k: halfway between two doubles
      std::uint64_t n = (std::uint64_t{1} << 53) | (next() & ((std::uint64_t{1} << 53) - 1)) | 1;
      const auto k = below(11);
      std::string text = std::to_string(n);
      // Times 2^k in decimal, on the digits, since n * 2^k may pass 2^64.
      for (std::uint64_t i = 0; i < k; ++i) {
        int carry = 0;
        for (auto it = text.rbegin(); it != text.rend(); ++it) {
          const int d = (*it - '0') * 2 + carry;
          *it = static_cast<char>('0' + d % 10);
          carry = d / 10;
        }
        if (carry) text.insert(text.begin(), static_cast<char>('0' + carry));
      }
      // Just below or just above the halfway point now and then.
      if (below(4) == 0)
        text.back() = static_cast<char>(text.back() == '0' ? '1' : text.back() - 1);
      token += text;
      if (below(2)) token += "e-" + std::to_string(below(4));
      return token;
    }
    case 1: {  // digits around the subnormal range and the overflow edge
      token += digits(1 + below(19), true);
      const auto e =
          below(2) ? -(300 + static_cast<int>(below(40))) : 290 + static_cast<int>(below(30));
      token += below(2) ? 'E' : 'd';
      token += std::to_string(e);
      return token;
    }
    case 2: {  // a general token
      const std::size_t n = 1 + below(25);
      std::string text = digits(n, below(4) != 0);
      const auto point = below(n + 2);
      if (point <= n) text.insert(text.begin() + static_cast<std::ptrdiff_t>(point), '.');
      token += text;
      if (below(3)) {
        static constexpr std::array<std::string_view, 7> kLetters{"E", "e", "D", "d", "Q", "q", ""};
        const auto letter = kLetters[below(kLetters.size())];
        const int e = static_cast<int>(below(801)) - 400;
        token += letter;
        if (letter.empty() || e < 0 || below(2)) token += e < 0 ? '-' : '+';
        token += std::to_string(e < 0 ? -e : e);
      }
      return token;
    }
    default: {  // a malformed or borderline token
      static constexpr std::array<std::string_view, 12> kOdd{
          ".", "1..2", "1e", "e5", "1.5e+", "--1", "1.5x", "", "0", ".0e0", "1e-400", "1e400"};
      token += kOdd[below(kOdd.size())];
      return token;
    }
  }
}

std::string randomIntegerToken() {
  std::string token;
  if (below(3) == 0) token += below(2) ? '-' : '+';
  token += digits(1 + below(12), false);
  if (below(20) == 0) token += below(2) ? "." : "x";
  return token;
}

// A number as morva-view may meet it on its command line (any decimal, exponent or not, inf and
// nan among the words) or in a table field (digits, a minus and points only).
std::string randomViewToken(bool tableField) {
  if (tableField) {
    static constexpr std::string_view kChars = "-0123456789.0123456789";
    std::string token;
    for (auto n = 1 + below(14); n > 0; --n) token += kChars[below(kChars.size())];
    return token;
  }
  static constexpr std::array<std::string_view, 8> kWords{"inf",   "-Infinity", "nan",  "nan(1)",
                                                          "0x1p3", "infx",      "NAN(", "-.e1"};
  if (below(10) == 0) return std::string(kWords[below(kWords.size())]);
  std::string token = below(4) == 0 ? "-" : "";
  const std::size_t n = 1 + below(22);
  std::string text = digits(n, below(2) != 0);
  const auto point = below(n + 2);
  if (point <= n) text.insert(text.begin() + static_cast<std::ptrdiff_t>(point), '.');
  token += text;
  if (below(2)) {
    token += below(2) ? 'e' : 'E';
    if (below(2)) token += below(2) ? '-' : '+';
    if (below(10)) token += std::to_string(below(400));
  }
  return token;
}

// By name: the numbers of std::errc are each C library's own.
int errcName(std::errc ec) {
  if (ec == std::errc{}) return 0;
  if (ec == std::errc::invalid_argument) return 1;
  if (ec == std::errc::result_out_of_range) return 2;
  return 3;
}

std::string conversionLine(std::string_view token, std::uint64_t bits, int code) {
  return std::string(token) + " " + hex(bits) + " " + std::to_string(code);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    emit("usage: number_digest SEED COUNT [--lines]\n");
    return 2;
  }
  engine.seed(std::strtoull(argv[1], nullptr, 10));
  const std::uint64_t count = std::strtoull(argv[2], nullptr, 10);
  printLines = argc > 3 && std::string_view(argv[3]) == "--lines";

  Digest exponentFields{"D20.10"}, fixedFields{"F10.5"}, integerFields{"I3,I4,I5"};
  Digest reals{"real-answers"}, integers{"integer-answers"};
  Digest viewNumbers{"view-arguments"}, viewFields{"view-table-fields"}, viewText{"view-text"};

  char field[32];
  for (std::uint64_t i = 0; i < count; ++i) {
    const double x = randomDouble();
    recio::renderExponent(x, 20, 10, field);
    exponentFields.add(std::string_view(field, 20));
    // F10.5 of the same value, and of it brought to the sizes a coordinate has.
    recio::renderFixed(x, 10, 5, field);
    std::string line(field, 10);
    recio::renderFixed(x / (1 + static_cast<double>(below(1000000))), 10, 5, field);
    fixedFields.add(line.append(field, 10));

    const std::int32_t n = randomInteger();
    recio::renderInteger(n, 3, 1, field);
    recio::renderInteger(n, 4, 1, field + 3);
    recio::renderInteger(n, 5, 1, field + 7);
    integerFields.add(std::string_view(field, 12));

    const std::string realToken = randomRealToken();
    const recio::RealConversion real = recio::convertReal(realToken);
    reals.add(conversionLine(realToken, bitsOf(real.value), static_cast<int>(real.error)));
    const std::string integerToken = randomIntegerToken();
    const recio::IntegerConversion integer = recio::convertInteger(integerToken);
    integers.add(conversionLine(integerToken, static_cast<std::uint32_t>(integer.value),
                                static_cast<int>(integer.error)));

    for (const bool tableField : {false, true}) {
      const std::string token = randomViewToken(tableField);
      double value = -1.25;
      const auto format = tableField ? std::chars_format::fixed : std::chars_format::general;
      const auto [end, ec] =
          bridge::from_chars(token.data(), token.data() + token.size(), value, format);
      // A NaN's payload is the library's own business; its being a NaN is not.
      const std::uint64_t bits = value != value ? 0x7ff8000000000000u : bitsOf(value);
      (tableField ? viewFields : viewNumbers)
          .add(conversionLine(token, bits, errcName(ec)) + " " +
               std::to_string(end - token.data()));
    }
    viewText.add(view::fixedText(x, 2 + static_cast<int>(below(5))));
  }
  for (const Digest* d : {&exponentFields, &fixedFields, &integerFields, &reals, &integers,
                          &viewNumbers, &viewFields, &viewText})
    d->report();
  return 0;
}
