// The arguments of morva-view: an input table, where to put the XYZ, the picture and the page,
// a viewpoint.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "view/vector3.h"

namespace view {

/// "-" as the input means standard input, as an output standard output.
inline constexpr std::string_view kStandardStream = "-";

struct ViewOptions {
  std::string input = "f01";
  std::optional<std::string> xyzPath;
  std::optional<std::string> svgPath;
  std::optional<std::string> htmlPath;
  Vector3 view;         ///< towards the viewer; never the zero vector
  bool strict = false;  ///< a finding of the check ends the run with status 3
  bool help = false;
  bool version = false;
};

struct CommandLineResult {
  ViewOptions options;
  std::string error;  ///< empty when the arguments are usable
};

/// Reads the arguments after the program name. Options may also be written --xyz=OUT;
/// "--" ends the options, so that an input file may begin with a hyphen. A second input file is
/// quoted as a path (pathText, with `backslashSeparates` as the platform has it).
CommandLineResult parseCommandLine(const std::vector<std::string_view>& args,
                                   bool backslashSeparates = false);

/// Three comma-separated finite numbers, not all zero, scaled so the largest part is 1 in size.
std::optional<Vector3> parseViewDirection(std::string_view text);

/// The text printed by --help.
std::string usageText();

/// The line printed by --version.
std::string versionText();

}  // namespace view
