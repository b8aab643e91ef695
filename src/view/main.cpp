// morva-view: the molecule of an "f01" table as XYZ text, as an SVG picture and as a web page.
//
// Files and the standard streams go through the platform layer, as in the programs: names reach
// the system as UTF-8 (wide characters on Windows, so a name outside the code page is never
// turned into another name), and a write to a closed pipe or beyond the file-size limit comes
// back as a failed write to report rather than a death by signal.
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "view/atom_table.h"
#include "view/findings.h"
#include "view/command_line.h"
#include "view/html_writer.h"
#include "view/message_text.h"
#include "view/svg_writer.h"
#include "view/xyz_writer.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitWriteFailed = 1;
constexpr int kExitBadInput = 2;
constexpr int kExitImplausible = 3;

// A real table is under a kilobyte; the cap keeps a wrong argument such as /dev/zero from
// being read without end.
constexpr std::size_t kMaxInputBytes = 64 * 1024;

/// All of `text`, or the reason it could not all be written.
std::string writeAll(platform::Handle handle, std::string_view text) {
  while (!text.empty()) {
    platform::IoResult result = platform::writeBytes(handle, text.data(), text.size());
    if (result.error) return platform::errorText(result.error);
    // A write that takes nothing without saying why would be asked again for ever.
    if (result.count == 0) return "nothing more could be written";
    text.remove_prefix(result.count);
  }
  return {};
}

/// A line on standard error; nowhere to report it if that fails too.
void say(const std::string& line) {
  writeAll(platform::stdHandle(platform::StdStream::Error), "morva-view: " + line + "\n");
}

int fail(int status, const std::string& message) {
  say(message);
  return status;
}

std::string quoted(std::string_view path) {
  std::string text = view::pathText(path, platform::backslashSeparatesFolders());
  text.insert(text.begin(), '"');
  return text += '"';
}

/// The file's bytes, or an error message.
bool readInput(const std::string& path, std::string& text, std::string& error) {
  platform::Handle handle = platform::stdHandle(platform::StdStream::Input);
  bool named = path != view::kStandardStream;
  if (named) {
    if (platform::inspectPath(path).isDirectory) {
      error = "cannot read " + quoted(path) + ": it is a directory";
      return false;
    }
    platform::OpenResult file = platform::openFile(path, platform::Access::ReadOnly);
    if (file.error) {
      error = "cannot open " + quoted(path) + ": " + platform::errorText(file.error);
      return false;
    }
    handle = file.handle;
  }
  std::vector<char> buffer(kMaxInputBytes + 1);
  std::size_t count = 0;
  for (;;) {
    platform::IoResult result =
        platform::readBytes(handle, buffer.data() + count, buffer.size() - count);
    if (result.error && !platform::isBrokenPipe(result.error)) {
      error = "cannot read " + quoted(path) + ": " + platform::errorText(result.error);
      break;
    }
    count += result.count;
    if (result.count == 0 || count == buffer.size()) break;
  }
  if (named) platform::closeFile(handle);
  if (!error.empty()) return false;
  if (count > kMaxInputBytes) {
    error = quoted(path) + " is not an \"f01\" atom table: it is larger than " +
            std::to_string(kMaxInputBytes) + " bytes";
    return false;
  }
  text.assign(buffer.data(), count);
  return true;
}

/// Writes `text` to `path`, or to standard output for "-"; an error message on failure.
std::string writeOutput(const std::string& path, const std::string& text) {
  if (path == view::kStandardStream) {
    std::string reason = writeAll(platform::stdHandle(platform::StdStream::Output), text);
    return reason.empty() ? reason : "cannot write to standard output: " + reason;
  }
  if (platform::inspectPath(path).isDirectory)
    return "cannot create " + quoted(path) + ": it is a directory";
  platform::NewFile file = platform::createNewFile(path);
  if (file.error) return "cannot create " + quoted(path) + ": " + platform::errorText(file.error);
  std::string reason = writeAll(file.handle, text);
  // A full disk may show only when the file is closed, so the close is checked as well. The
  // text takes the file's name only when all of it is written: a failure leaves no part of it.
  platform::Error closed = platform::finishNewFile(file, reason.empty());
  if (reason.empty() && closed) reason = platform::errorText(closed);
  return reason.empty() ? reason : "cannot write " + quoted(path) + ": " + reason;
}

int run(int argc, char** argv) {
  std::optional<std::vector<std::string>> arguments = platform::commandLineArguments(argc, argv);
  if (!arguments)
    return fail(kExitBadInput, "an argument is not valid Unicode\nTry \"morva-view --help\".");
  std::vector<std::string_view> args(arguments->begin(), arguments->end());
  view::CommandLineResult command =
      view::parseCommandLine(args, platform::backslashSeparatesFolders());
  if (!command.error.empty())
    return fail(kExitBadInput, command.error + "\nTry \"morva-view --help\".");
  const view::ViewOptions& options = command.options;
  if (options.help || options.version) {
    std::string reason = writeAll(platform::stdHandle(platform::StdStream::Output),
                                  options.help ? view::usageText() : view::versionText());
    return reason.empty() ? kExitDone
                          : fail(kExitWriteFailed, "cannot write to standard output: " + reason);
  }

  std::string text, error;
  if (!readInput(options.input, text, error)) return fail(kExitBadInput, error);
  view::AtomTableResult table = view::readAtomTable(text);
  if (!table.error.empty())
    return fail(kExitBadInput,
                view::pathText(options.input, platform::backslashSeparatesFolders()) + ": " +
                    table.error);

  bool fromStandardInput = options.input == view::kStandardStream;
  std::string source = fromStandardInput ? "standard input" : options.input;
  // The picture and the page travel; they name the file without the folders it was in.
  std::string shownName(fromStandardInput ? source : view::baseName(options.input));
  // Checked once; standard error, both legends and the exit status tell the same findings.
  view::Examination examination = view::examine(table.atoms);
  std::vector<std::pair<std::string, std::string>> outputs;
  if (options.xyzPath) outputs.emplace_back(*options.xyzPath, view::xyzText(table.atoms, source));
  if (options.svgPath)
    outputs.emplace_back(*options.svgPath,
                         view::svgText(table.atoms, examination, shownName, options.view));
  if (options.htmlPath)
    outputs.emplace_back(*options.htmlPath,
                         view::htmlText(table.atoms, examination, shownName, options.view));
  if (outputs.empty()) outputs.emplace_back("-", view::xyzText(table.atoms, source));

  for (const view::Finding& finding : examination.findings)
    say("warning: " + view::findingText(finding, view::kTerminalWording));
  int status = options.strict && !examination.findings.empty() ? kExitImplausible : kExitDone;
  // A file that could not be written is the worse news; its status wins.
  for (const auto& [path, content] : outputs)
    if (std::string problem = writeOutput(path, content); !problem.empty())
      status = fail(kExitWriteFailed, problem);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const int status = run(argc, argv);
  platform::holdOwnConsoleWindow();
  return status;
}
