// Text from a file or the command line, made safe to print on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace view {

/// `raw` with each byte below 0x20, each 0x7F, each byte of a bidirectional control (U+202A
/// to U+202E, U+2066 to U+2069) and each byte that is not part of well-formed UTF-8 written as
/// \xHH, and a backslash doubled so that an escape is never ambiguous. A crafted file name or
/// field would otherwise send control sequences to the terminal that shows the message
/// (clearing the screen, setting the window title) or show its characters in another order.
std::string messageText(std::string_view raw);

/// A path for a message: as messageText, except that where a backslash separates folders
/// (`backslashSeparates`, on Windows) it is shown once, as typed, so that a path copied back
/// from the message names the same file. No name there holds a control character, so the one
/// doubt this leaves, a folder named x1B against an escaped ESC, arises only for a path that
/// cannot exist.
std::string pathText(std::string_view path, bool backslashSeparates);

/// The last component of a path, after the last slash or backslash (both separate folders on
/// Windows; taking both everywhere gives every platform the same page for the same command),
/// and after a drive letter's colon. A page or picture sent to someone else then shows the
/// file's name and not the folders of the computer it was made on.
std::string_view baseName(std::string_view path);

}  // namespace view
