// Text from a file or the command line, made safe to print on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace view {

/// `raw` with each byte below 0x20, each 0x7F and each byte that is not part of well-formed
/// UTF-8 written as \xHH, and a backslash doubled so that an escape is never ambiguous. A
/// crafted file name or field would otherwise send control sequences to the terminal that
/// shows the message (clearing the screen, setting the window title).
std::string messageText(std::string_view raw);

/// The last component of a path, after the last slash or backslash (both separate folders on
/// Windows; taking both everywhere gives every platform the same page for the same command),
/// and after a drive letter's colon. A page or picture sent to someone else then shows the
/// file's name and not the folders of the computer it was made on.
std::string_view baseName(std::string_view path);

}  // namespace view
