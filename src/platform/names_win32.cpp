// Names on Windows: UTF-8 for the rest of the program, UTF-16 for the system, converted both
// ways without loss or not at all, and the absolute forms the wide functions take.
#include "platform/win32_private.h"

#include "text/ascii.h"

#include <climits>
#include <cstdint>

namespace platform::win32 {

namespace {

// Names cross this layer as UTF-8 and meet the system as UTF-16: the ANSI functions would
// replace every letter outside the code page and send a file elsewhere. A name must make the
// trip both ways unchanged. The system's own conversions replace what they cannot convert
// (U+FFFD for invalid UTF-8 or a UTF-16 surrogate without its partner, which NTFS allows in a
// name), and a replaced name is another name: a file of that name would be written over. So
// the conversions here fail instead, and the conversion back must give the text it came from.
std::optional<std::wstring> widenExactly(std::string_view text) {
  if (text.empty()) return std::wstring();
  if (text.size() > INT_MAX) return std::nullopt;
  const int size = static_cast<int>(text.size());
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length) !=
      length) {
    return std::nullopt;
  }
  return wide;
}

std::optional<std::string> narrowOnce(std::wstring_view text) {
  if (text.empty()) return std::string();
  if (text.size() > INT_MAX) return std::nullopt;
  const int size = static_cast<int>(text.size());
  const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, nullptr,
                                         0, nullptr, nullptr);
  if (length <= 0) return std::nullopt;
  std::string utf8(static_cast<std::size_t>(length), '\0');
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, utf8.data(), length,
                          nullptr, nullptr) != length) {
    return std::nullopt;
  }
  return utf8;
}

template <typename Char>
bool equalsIgnoringCaseOf(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (text::lowerAscii(a[i]) != text::lowerAscii(b[i])) return false;
  }
  return true;
}

bool startsWith(std::wstring_view text, std::wstring_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

// Each direction is checked by the other as well, so that a system whose conversion lets
// something through (an encoded surrogate, an overlong form) still cannot change a name.
std::optional<std::string> narrowExactly(std::wstring_view text) {
  std::optional<std::string> utf8 = narrowOnce(text);
  if (!utf8) return std::nullopt;
  std::optional<std::wstring> back = widenExactly(*utf8);
  if (!back || *back != text) return std::nullopt;
  return utf8;
}

std::optional<std::wstring> widenName(std::string_view text) {
  std::optional<std::wstring> wide = widenExactly(text);
  if (!wide) return std::nullopt;
  std::optional<std::string> back = narrowOnce(*wide);
  if (!back || *back != text) return std::nullopt;
  return wide;
}

// A UTF-16 value kept byte for byte: valid UTF-16 becomes exactly its UTF-8; a surrogate
// without its partner becomes the three bytes its code point would take, which are not UTF-8
// and so name nothing that any open here accepts. Such a value is refused where it is used,
// not replaced by another name, nor by the absence of a value (which would mean the default
// file).
std::string narrowKeepingEverything(std::wstring_view text) {
  std::string utf8;
  utf8.reserve(text.size() * 3);
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<std::uint32_t>(text[++i]) - 0xDC00);
    }
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
      utf8 += static_cast<char>(0xC0 | (c >> 6));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      utf8 += static_cast<char>(0xE0 | (c >> 12));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      utf8 += static_cast<char>(0xF0 | (c >> 18));
      utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return utf8;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return equalsIgnoringCaseOf(a, b);
}

bool equalsIgnoringCase(std::wstring_view a, std::wstring_view b) {
  return equalsIgnoringCaseOf(a, b);
}

// The absolute form, with a buffer that grows to what the system says it needs.
std::optional<std::wstring> fullPath(const std::wstring& path) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (length == 0) return std::nullopt;
    // A result that does not fit comes back as the size it would need, counting its terminator.
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    if (length > kLongestPath + 1) return std::nullopt;
    buffer.resize(length);
  }
}

// The name to hand to the wide functions, or nothing when the name, or the folder it is taken
// in, does not convert between UTF-8 and UTF-16 without loss (see widenExactly): the record
// layer holds the absolute path in UTF-8, and a folder that cannot be written so would be
// another folder. A name whose absolute form reaches MAX_PATH is refused by the wide functions
// in its plain form, so it is given as the absolute path in the \\?\ form, which skips the
// length check (and the normalisation GetFullPathNameW has already done). Shorter names go as
// they are, so they are resolved exactly as before.
std::optional<std::wstring> nativeName(const std::string& path) {
  std::optional<std::wstring> wide = widenName(path);
  if (!wide) return std::nullopt;
  if (startsWith(*wide, L"\\\\?\\") || startsWith(*wide, L"\\\\.\\")) return wide;
  std::optional<std::wstring> full = fullPath(*wide);
  if (!full) return wide;
  if (!narrowExactly(*full)) return std::nullopt;
  if (full->size() < MAX_PATH) return wide;
  if (startsWith(*full, L"\\\\?\\") || startsWith(*full, L"\\\\.\\")) return *full;
  if (startsWith(*full, L"\\\\")) return L"\\\\?\\UNC\\" + full->substr(2);
  return L"\\\\?\\" + *full;
}

}  // namespace platform::win32
