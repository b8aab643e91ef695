// Argument parsing for morva-view; every mistake becomes a message rather than a guess.
#include "view/command_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "text/library_bridge.h"
#include "view/message_text.h"
#include "view/svg_writer.h"

namespace view {
namespace {

bool readNumber(std::string_view text, double& value) {
  if (text.empty() || text.front() == '+') return false;
  auto [end, ec] = bridge::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc{} && end == text.data() + text.size() && std::isfinite(value);
}

/// Sets the option `arg` names when it takes no value; false when it names none.
bool setFlag(ViewOptions& options, std::string_view arg) {
  if (arg == "--help" || arg == "-h")
    options.help = true;
  else if (arg == "--version")
    options.version = true;
  else if (arg == "--strict")
    options.strict = true;
  else
    return false;
  return true;
}

bool takesValue(std::string_view name) {
  return name == "--xyz" || name == "--svg" || name == "--html" || name == "--view";
}

/// Stores the value of an option that takes one; the reason when the value is unusable.
std::string setValue(ViewOptions& options, std::string_view name, std::string_view value) {
  if (value.empty()) return std::string(name) + " needs a value";
  if (name == "--xyz")
    options.xyzPath = std::string(value);
  else if (name == "--svg")
    options.svgPath = std::string(value);
  else if (name == "--html")
    options.htmlPath = std::string(value);
  else if (auto view = parseViewDirection(value))
    options.view = *view;
  else
    return "--view needs three numbers x,y,z, not all zero, got \"" + messageText(value) + "\"";
  return "";
}

}  // namespace

std::optional<Vector3> parseViewDirection(std::string_view text) {
  double parts[3];
  for (int i = 0; i < 3; ++i) {
    std::size_t comma = text.find(',');
    if ((i < 2) != (comma != std::string_view::npos)) return std::nullopt;
    if (!readNumber(text.substr(0, comma), parts[i])) return std::nullopt;
    if (i < 2) text.remove_prefix(comma + 1);
  }
  // Only the direction counts; scaling by the largest part keeps 1e-300 or 1e300 from
  // underflowing or overflowing when the vector is later made a unit vector.
  double largest = std::max({std::abs(parts[0]), std::abs(parts[1]), std::abs(parts[2])});
  if (largest == 0.0) return std::nullopt;
  return Vector3{parts[0] / largest, parts[1] / largest, parts[2] / largest};
}

CommandLineResult parseCommandLine(const std::vector<std::string_view>& args,
                                   bool backslashSeparates) {
  CommandLineResult result;
  result.options.view = kDefaultView;
  bool haveInput = false, optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded || arg == kStandardStream || !arg.starts_with("-")) {
      if (haveInput) {
        result.error = "more than one input file: \"" + pathText(arg, backslashSeparates) + "\"";
        return result;
      }
      result.options.input = std::string(arg);
      haveInput = true;
      continue;
    }
    if (setFlag(result.options, arg)) continue;
    std::string_view name = arg.substr(0, arg.find('='));
    if (!takesValue(name)) {
      result.error = "unknown option \"" + messageText(arg) + "\"";
      return result;
    }
    // The value follows an equals sign or is the next argument; a missing one reads as empty.
    std::string_view value;
    if (name.size() < arg.size())
      value = arg.substr(name.size() + 1);
    else if (i + 1 < args.size())
      value = args[++i];
    result.error = setValue(result.options, name, value);
    if (!result.error.empty()) return result;
  }
  return result;
}

std::string usageText() {
  return "Usage: morva-view [FILE] [--xyz OUT] [--svg OUT] [--html OUT] [--view x,y,z]\n"
         "                  [--strict]\n"
         "Reads the atom table of an \"f01\" file (FILE, default f01; - for standard input)\n"
         "and writes the molecule as XYZ, as an SVG ball-and-stick picture and as a web page\n"
         "in which it can be turned by hand.\n"
         "\n"
         "  --xyz OUT      write the XYZ file to OUT (- for standard output)\n"
         "  --svg OUT      write the picture to OUT (- for standard output)\n"
         "  --html OUT     write the page to OUT (- for standard output); it needs\n"
         "                 nothing but a web browser, and no network\n"
         "  --view x,y,z   look from this direction towards the molecule\n"
         "                 (default 0.5,0.36,0.85: a little off the A-A axis);\n"
         "                 the page opens with this view\n"
         "  --strict       end with status 3 when the check finds a problem\n"
         "  --help         show this text\n"
         "  --version      show the version\n"
         "\n"
         "With none of --xyz, --svg and --html the XYZ goes to standard output.\n"
         "The check names each problem in a warning on standard error and in the\n"
         "legends, and the files are written all the same: a bond far shorter or longer\n"
         "than the covalent radii of its atoms allow, B atoms that coincide or come\n"
         "closer than their radii, B atoms on the wrong side of their A atom (a distance\n"
         "typed negative), B-A-B angles under 60 degrees. A slip that changes a length\n"
         "by less than about a fifth passes. The input may be at most 65536 bytes.\n"
         "Exit status: 0 done, 1 an output could not be written, 2 bad arguments or input,\n"
         "3 (only with --strict) done, but the check found a problem.\n";
}

std::string versionText() { return "morva-view " MORVA_VERSION "\n"; }

}  // namespace view
