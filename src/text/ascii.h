// ASCII letter case, ignored the same way wherever names and keywords are compared.
#pragma once

namespace text {

/// 'A' to 'Z' become 'a' to 'z'; every other byte, those of UTF-8 sequences included, stays
/// as it is, so that no locale and no code page can change how a name compares.
constexpr char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

static_assert(lowerAscii('Q') == 'q' && lowerAscii('q') == 'q' && lowerAscii('@') == '@' &&
              lowerAscii('[') == '[' && lowerAscii('\xC4') == '\xC4');

}  // namespace text
