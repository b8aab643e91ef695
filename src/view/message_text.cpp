// Escaping for messages, and the base name of a path.
#include "view/message_text.h"

#include "view/markup_text.h"

namespace view {

namespace {

std::string escaped(std::string_view raw, bool doubleBackslash) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  std::size_t bidiBytes = 0;  // of a bidirectional control still to escape
  for (std::size_t i = 0; i < raw.size();) {
    std::size_t length = utf8Length(raw.substr(i));
    auto byte = static_cast<unsigned char>(raw[i]);
    // A control's three bytes are counted down so that each of them is written as \xHH, the
    // well-formed lead byte included: U+202E gives \xE2\x80\xAE.
    if (bidiBytes == 0 && length != 0 && startsWithBidiControl(raw.substr(i))) bidiBytes = 3;
    if (bidiBytes > 0 || length == 0 || byte < 0x20 || byte == 0x7F) {
      text.append("\\x").append(1, kHex[byte >> 4]).append(1, kHex[byte & 0xF]);
      if (bidiBytes > 0) --bidiBytes;
      ++i;
      continue;
    }
    // Where backslash is plain text, doubling it keeps a name holding "\x41" apart from an escaped
    // byte.
    if (byte == '\\' && doubleBackslash) text += '\\';
    text.append(raw.substr(i, length));
    i += length;
  }
  return text;
}

}  // namespace

std::string messageText(std::string_view raw) { return escaped(raw, true); }

std::string pathText(std::string_view path, bool backslashSeparates) {
  return escaped(path, !backslashSeparates);
}

std::string_view baseName(std::string_view path) {
  // Both separators cut on every platform, so "data/run\a.f01" gives "a.f01".
  std::size_t cut = path.find_last_of("/\\");
  if (cut != std::string_view::npos) return path.substr(cut + 1);
  // A drive prefix with no folder is dropped: "C:a.f01" gives "a.f01".
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
    return path.substr(2);
  return path;
}

}  // namespace view
