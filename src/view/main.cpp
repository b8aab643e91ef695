// morva-view: the molecule of an "f01" table as XYZ text, as an SVG picture and as a web page.
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/platform.h"
#include "view/atom_table.h"
#include "view/command_line.h"
#include "view/html_writer.h"
#include "view/svg_writer.h"
#include "view/xyz_writer.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitWriteFailed = 1;
constexpr int kExitBadInput = 2;

// A real table is under a kilobyte; the cap keeps a wrong argument such as /dev/zero from
// being read without end.
constexpr std::size_t kMaxInputBytes = 64 * 1024;

int fail(int status, const std::string& message) {
  std::cerr << "morva-view: " << message << '\n';
  return status;
}

/// The reason behind the last failed library call, with a fallback when it left none.
std::string reasonText(int error, const char* fallback) {
  return error != 0 ? std::generic_category().message(error) : std::string(fallback);
}

/// The file's bytes, or an error message.
bool readInput(const std::string& path, std::string& text, std::string& error) {
  std::istream* in = &std::cin;
  std::ifstream file;
  if (path != view::kStandardStream) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
      error = "cannot read \"" + path + "\": it is a directory";
      return false;
    }
    errno = 0;
    file.open(path, std::ios::binary);
    if (!file) {
      error = "cannot open \"" + path + "\": " + reasonText(errno, "cannot be opened");
      return false;
    }
    in = &file;
  }
  std::vector<char> buffer(kMaxInputBytes + 1);
  in->read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  if (in->bad()) {
    error = "cannot read \"" + path + "\": " + reasonText(errno, "read failed");
    return false;
  }
  auto count = static_cast<std::size_t>(in->gcount());
  if (count > kMaxInputBytes) {
    error = "\"" + path + "\" is not an \"f01\" atom table: it is larger than " +
            std::to_string(kMaxInputBytes) + " bytes";
    return false;
  }
  text.assign(buffer.data(), count);
  return true;
}

/// Writes `text` to `path`, or to standard output for "-"; an error message on failure.
std::string writeOutput(const std::string& path, const std::string& text) {
  if (path == view::kStandardStream) {
    errno = 0;
    std::cout << text << std::flush;
    return std::cout ? std::string()
                     : "cannot write to standard output: " + reasonText(errno, "write failed");
  }
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return "cannot create \"" + path + "\": " + reasonText(errno, "cannot be opened");
  out << text;
  out.flush();
  // A full disk shows only when the buffer goes out, so the close is checked as well.
  if (out) out.close();
  if (!out) return "cannot write \"" + path + "\": " + reasonText(errno, "write failed");
  return {};
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGPIPE
  // A reader that has gone away is a failed write, reported with status 1, not a death by
  // signal with nothing said.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  // The files written to standard output must be the bytes written to a named file.
  platform::useBinaryStandardStreams();
  std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  view::CommandLineResult command = view::parseCommandLine(args);
  if (!command.error.empty())
    return fail(kExitBadInput, command.error + "\nTry \"morva-view --help\".");
  const view::ViewOptions& options = command.options;
  if (options.help || options.version) {
    std::cout << (options.help ? view::usageText() : view::versionText()) << std::flush;
    return std::cout ? kExitDone : fail(kExitWriteFailed, "cannot write to standard output");
  }

  std::string text, error;
  if (!readInput(options.input, text, error)) return fail(kExitBadInput, error);
  view::AtomTableResult table = view::readAtomTable(text);
  if (!table.error.empty()) return fail(kExitBadInput, options.input + ": " + table.error);

  std::string source = options.input == view::kStandardStream ? "standard input" : options.input;
  std::vector<std::pair<std::string, std::string>> outputs;
  if (options.xyzPath) outputs.emplace_back(*options.xyzPath, view::xyzText(table.atoms, source));
  if (options.svgPath)
    outputs.emplace_back(*options.svgPath, view::svgText(table.atoms, source, options.view));
  if (options.htmlPath)
    outputs.emplace_back(*options.htmlPath, view::htmlText(table.atoms, source, options.view));
  if (outputs.empty()) outputs.emplace_back("-", view::xyzText(table.atoms, source));
  int status = kExitDone;
  for (const auto& [path, content] : outputs)
    if (std::string problem = writeOutput(path, content); !problem.empty())
      status = fail(kExitWriteFailed, problem);
  return status;
}
