// Text placed inside SVG or HTML markup, made safe whatever bytes a file name holds.
#pragma once

#include <string>
#include <string_view>

namespace view {

/// Text for markup: the five reserved characters escaped, control characters, bidirectional
/// controls and bytes that do not form UTF-8 replaced by '?', so that any file name yields a
/// well-formed document that shows its characters in the order they are stored.
std::string xmlText(std::string_view raw);

/// The byte count of the well-formed UTF-8 character at the start of `text`, 0 when there is
/// none there (a stray continuation byte, an overlong form, a surrogate, a cut-off sequence,
/// U+FFFE or U+FFFF). `text` must not be empty.
std::size_t utf8Length(std::string_view text);

/// True when `text` starts with a bidirectional control, U+202A to U+202E or U+2066 to U+2069:
/// an invisible character that makes the text after it read in another order ("exe.txt"
/// stored as "txt.exe" behind a right-to-left override).
bool startsWithBidiControl(std::string_view text);

}  // namespace view
