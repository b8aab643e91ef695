// Text placed inside SVG or HTML markup, made safe whatever bytes a file name holds.
#pragma once

#include <string>
#include <string_view>

namespace view {

/// Text for markup: the five reserved characters escaped, control characters and bytes
/// that do not form UTF-8 replaced by '?', so that any file name yields a well-formed document.
std::string xmlText(std::string_view raw);

}  // namespace view
