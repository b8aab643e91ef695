// ASCII letter case, ignored the same way wherever names and keywords are compared.
#pragma once

namespace text {

/// 'A' to 'Z' become 'a' to 'z'; every other byte, those of UTF-8 sequences included, stays
/// as it is, so that no locale and no code page can change how a name compares. The same for
/// the UTF-16 units of names on Windows.
template <typename Char>
constexpr Char lowerAscii(Char c) {
  return c >= Char{'A'} && c <= Char{'Z'} ? static_cast<Char>(c - Char{'A'} + Char{'a'}) : c;
}

static_assert(lowerAscii('Q') == 'q' && lowerAscii('q') == 'q' && lowerAscii('@') == '@' &&
              lowerAscii('[') == '[' && lowerAscii('\xC4') == '\xC4' &&
              lowerAscii(L'\u0141') == L'\u0141' && lowerAscii(L'Z') == L'z');

}  // namespace text
