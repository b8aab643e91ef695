// Diagnostics: the messages, the line, where it goes; raising a failure and unwinding.
#include "recio/error.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#include "platform/platform.h"
#include "recio/run_flags.h"
#include "recio/standard_handle.h"

namespace recio {
namespace {

struct Message {
  ErrorCode code;
  std::string_view text;  ///< "%s" marks where the raiser's argument goes
};

constexpr Message kMessages[] = {
    {ErrorCode::kCP01, "the processor refused an instruction or a memory access"},
    {ErrorCode::kFM19, "record layout reverted without a field for the values left"},
    {ErrorCode::kIO02, "I/O statement begun while another is in progress"},
    {ErrorCode::kIO07, "syntax error in free-form input"},
    {ErrorCode::kIO09, "I/O failure: %s"},
    {ErrorCode::kIO10, "value of the wrong kind for its field"},
    {ErrorCode::kIO11, "logical, character or complex value given for a number"},
    {ErrorCode::kIO24, "unit number above 999"},
    {ErrorCode::kIO26, "negative unit number"},
    {ErrorCode::kIO27, "record longer than the record length of the unit"},
    {ErrorCode::kIO28, "unknown value for %s in open request"},
    {ErrorCode::kIO30, "write on a unit that may only be read"},
    {ErrorCode::kIO37, "integer value out of range"},
    {ErrorCode::kIO38, "real value out of range"},
    {ErrorCode::kKO04, "integer division by zero"},
    {ErrorCode::kKO05, "keyboard interrupt"},
    {ErrorCode::kLI03, "square root of a negative number"},
    {ErrorCode::kMO02, "not enough memory for a unit or its record buffer"},
};
constexpr std::string_view kUnknownMessage = "unknown failure";

// The line is built in a fixed buffer: the report must work when memory is gone. Its
// size is the longest line: "*ERR* ", the code and a blank, the longest message, the
// longest argument (reason texts are cut to kLongestReason), the line end.
constexpr std::size_t kLongestMessage = [] {
  std::size_t longest = kUnknownMessage.size();
  for (const Message& m : kMessages) longest = m.text.size() > longest ? m.text.size() : longest;
  return longest;
}();
constexpr std::size_t kLongestDiagnostic = 12 + kLongestMessage + kLongestReason + 2;

class DiagnosticLine {
 public:
  DiagnosticLine(ErrorCode code, std::string_view argument) {
    add("*ERR* ");
    const ShownCode shown = shownCode(code);
    add({shown.text, sizeof shown.text});
    add(" ");
    const std::string_view message = errorMessage(code);
    const auto place = message.find("%s");
    if (place == std::string_view::npos) {
      add(message);
    } else {
      add(message.substr(0, place));
      add(argument.substr(0, kLongestReason));
      add(message.substr(place + 2));
    }
  }
  std::string_view text() const { return {text_, length_}; }
  /// The line with a line end of its own, for a handle that is no console unit.
  std::string_view withNewline() {
    text_[length_] = '\n';
    return {text_, length_ + 1};
  }

 private:
  void add(std::string_view piece) {
    const std::size_t n = std::min(piece.size(), sizeof text_ - 1 - length_);
    std::memcpy(text_ + length_, piece.data(), n);
    length_ += n;
  }
  char text_[kLongestDiagnostic];
  std::size_t length_ = 0;
};

/// Diagnostics for the last-resort message, when no standard handle was valid at the
/// start of the run. A fixed buffer, like the line.
struct Collection {
  char text[1024];
  std::size_t length = 0;
};
Collection& collection() {
  static Collection c;
  return c;
}

void collect(std::string_view line) {
  Collection& c = collection();
  std::size_t kept = 0;
  for (char ch : line) kept += ch != '\r';
  // A piece that would make the collection longer than 1023 characters is dropped whole.
  if (c.length + kept + 1 > sizeof c.text - 1) return;
  for (char ch : line) {
    if (ch != '\r') c.text[c.length++] = ch;
  }
  c.text[c.length++] = '\n';
}

bool writeDirect(platform::Handle handle, std::string_view bytes) {
  if (handle == platform::kInvalidHandle) return false;
  const platform::IoResult r = platform::writeBytes(handle, bytes.data(), bytes.size());
  return !r.error && r.count == bytes.size();
}

// Each line goes to standard output, or else once to standard error, whatever became of
// earlier lines: a failure the user never sees would be a failure reported as nothing.
// The message box (where the platform has one) is kept for a run that had no standard
// handle at all; a run whose handles are there but broken is often unattended, and a box
// would keep it waiting.
void emitDiagnostic(DiagnosticLine& line) {
  const platform::Handle output = standardHandle(platform::StdStream::Output);
  const platform::Handle error = standardHandle(platform::StdStream::Error);
  if (writeDirect(output, line.text())) {
    writeDirect(output, "\r\n");
    return;
  }
  if (error != platform::kInvalidHandle) {
    writeDirect(error, line.withNewline());  // a failure here has nowhere left to go
    return;
  }
  if (output != platform::kInvalidHandle) return;
  collect(line.text());
  platform::showLastResortMessage({collection().text, collection().length});
}

/// The step before every diagnostic; none until the console output unit exists.
std::atomic<void (*)()> beforeDiagnostic{nullptr};

}  // namespace

ShownCode shownCode(ErrorCode code) {
  const std::string_view letters = groupLetters(errorGroup(code) % kErrorGroupCount);
  const unsigned shown = errorNumber(code) + 1;
  return {{letters[0], letters[1], '-', static_cast<char>('0' + shown / 10 % 10),
           static_cast<char>('0' + shown % 10)}};
}

std::string_view errorMessage(ErrorCode code) {
  for (const Message& m : kMessages) {
    if (m.code == code) return m.text;
  }
  return kUnknownMessage;
}

void setBeforeDiagnostic(void (*step)()) { beforeDiagnostic.store(step); }

void report(ErrorCode code, std::string_view argument) {
  RunFlags& flags = runFlags();
  const bool wasBusy = flags.reportingOrEnding.exchange(true);
  if (auto step = beforeDiagnostic.load()) step();
  DiagnosticLine line(code, argument);
  emitDiagnostic(line);
  flags.failureReported = true;
  flags.reportingOrEnding = wasBusy;
}

void raiseIoError(ErrorCode code, std::string_view argument) {
  report(code, argument);
  throw Unwind{};
}

void raiseRunTimeError(ErrorCode code, std::string_view argument) {
  report(code, argument);
  RunFlags& flags = runFlags();
  // Inside a statement with an interrupt pending, the statement finishes first and
  // its end reports the interrupt.
  if (flags.inStatement && flags.interruptPending) return;
  throw Unwind{};
}

}  // namespace recio
