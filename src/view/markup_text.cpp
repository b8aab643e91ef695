// Escaping for markup, with UTF-8 checked character by character.
#include "view/markup_text.h"

namespace view {

std::size_t utf8Length(std::string_view text) {
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = at(0);
  if (lead < 0x80) return 1;
  // Lead bytes 0x80 to 0xC1 and above 0xF4 start no character: the first are continuation bytes or
  // overlong two-byte forms, the second would pass U+10FFFF.
  std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                       : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                      : 0;
  // A sequence cut short by the end of the text counts as malformed rather than being read past
  // its end.
  if (length == 0 || text.size() < length) return 0;
  for (std::size_t k = 1; k < length; ++k)
    if ((at(k) >> 6) != 0x2) return 0;
  unsigned char second = at(1);
  // The second byte narrows each case: after E0 it excludes overlong forms, after ED the
  // surrogates, after F0 overlong forms, after F4 values beyond U+10FFFF.
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
      (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
    return 0;
  // U+FFFE and U+FFFF are not characters a document may hold.
  if (lead == 0xEF && second == 0xBF && at(2) >= 0xBE) return 0;
  return length;
}

bool startsWithBidiControl(std::string_view text) {
  if (text.size() < 3 || text[0] != '\xE2') return false;
  auto last = static_cast<unsigned char>(text[2]);
  return (text[1] == '\x80' && last >= 0xAA && last <= 0xAE) ||
         (text[1] == '\x81' && last >= 0xA6 && last <= 0xA9);
}

std::string xmlText(std::string_view raw) {
  std::string text;
  for (std::size_t i = 0; i < raw.size();) {
    std::size_t length = utf8Length(raw.substr(i));
    auto byte = static_cast<unsigned char>(raw[i]);
    if (length == 0 || byte < 0x20 || byte == 0x7F) {
      text += '?';
      ++i;
      continue;
    }
    // A whole bidirectional control, three bytes, becomes a single '?'.
    if (startsWithBidiControl(raw.substr(i))) {
      text += '?';
      i += length;
      continue;
    }
    switch (byte) {
      case '&':
        text += "&amp;";
        break;
      case '<':
        text += "&lt;";
        break;
      case '>':
        text += "&gt;";
        break;
      case '"':
        text += "&quot;";
        break;
      case '\'':
        text += "&apos;";
        break;
      default:
        text.append(raw.substr(i, length));
    }
    i += length;
  }
  return text;
}

}  // namespace view
