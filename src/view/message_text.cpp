// Escaping for messages, and the base name of a path.
#include "view/message_text.h"

#include "view/markup_text.h"

namespace view {

std::string messageText(std::string_view raw) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < raw.size();) {
    std::size_t length = utf8Length(raw.substr(i));
    auto byte = static_cast<unsigned char>(raw[i]);
    if (length == 0 || byte < 0x20 || byte == 0x7F) {
      text.append("\\x").append(1, kHex[byte >> 4]).append(1, kHex[byte & 0xF]);
      ++i;
      continue;
    }
    if (byte == '\\') text += '\\';
    text.append(raw.substr(i, length));
    i += length;
  }
  return text;
}

std::string_view baseName(std::string_view path) {
  std::size_t cut = path.find_last_of("/\\");
  if (cut != std::string_view::npos) return path.substr(cut + 1);
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
    return path.substr(2);
  return path;
}

}  // namespace view
