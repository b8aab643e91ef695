// Diagnostics, unwinding to the recovery points, start-up and termination.
#include "recio/error.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "platform/platform.h"
#include "recio/statement.h"
#include "recio/unit.h"
#include "recio/unit_list.h"

namespace recio {
namespace {

constexpr std::array<const char*, 32> kGroupLetters = [] {
  std::array<const char*, 32> letters{};
  letters.fill("  ");
  letters[6] = "CP";
  letters[15] = "EX";
  letters[17] = "FM";
  letters[23] = "IO";
  letters[24] = "KO";
  letters[25] = "LI";
  letters[27] = "MO";
  letters[28] = "PC";
  return letters;
}();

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

std::string_view messageText(ErrorCode code) {
  for (const Message& m : kMessages) {
    if (m.code == code) return m.text;
  }
  return kUnknownMessage;
}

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
    add(kGroupLetters[errorGroup(code) & 31u]);
    add("-");
    const unsigned shown = errorNumber(code) + 1;
    const char digits[2] = {static_cast<char>('0' + shown / 10 % 10), static_cast<char>('0' + shown % 10)};
    add({digits, 2});
    add(" ");
    const std::string_view message = messageText(code);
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

// Set while a diagnostic is written and from the start of termination: a processor fault
// then cannot be reported in order and gets the last-resort report instead.
std::atomic<bool> reportingOrEnding{false};

void onInterrupt() {
  RunFlags& flags = runFlags();
  if (flags.inStatement.load()) flags.interruptPending.store(true);
}

bool isInterruptPending() { return runFlags().interruptPending.load(); }

[[noreturn]] void terminate(bool releaseMemory = true) {
  reportingOrEnding = true;
  runFlags().inStatement = false;
  runFlags().interruptPending = false;
  closeAllUnits(releaseMemory);
  platform::exitProcess(runFlags().failureReported ? 1 : 0);
}

// A refused access, an undefined instruction or an integer division by zero ends the run
// from the fault handler itself, on its own stack. Nothing lies between the main program
// and its recovery point that needs unwinding (the normal end goes straight to the
// termination too), so reaching that point means: one line, the units closed, the exit.
// Throwing from a signal handler is defined only for code built for asynchronous
// exceptions, and a jump back to the recovery point would resume ordinary code on state
// the fault left half-changed, skipping destructors the language says must run. Here only
// async-signal-safe work runs: the line is built in fixed buffers, the units are written
// out and closed by plain write and close requests, and nothing is allocated or freed
// (the units' memory is left to the end of the process: the fault may have come from
// inside the allocator). A fault while a line is written or the run ends comes back here
// with the flag set; returning hands it to the platform's last-resort report.
void onProcessorFault(platform::ProcessorFault fault) {
  if (reportingOrEnding.exchange(true)) return;
  report(fault == platform::ProcessorFault::kIntegerDivide ? ErrorCode::kKO04 : ErrorCode::kCP01);
  terminate(false);
}

// Unwinding needs memory for the exception; the C++ runtime keeps an emergency pool for
// when the heap is exhausted, but makes it with the first allocation of the process, and
// when even that failed, a throw ends in std::terminate. A failure already reported then
// ends the run as its recovery point would have; anything else keeps the runtime's abort.
[[noreturn]] void onTerminate() {
  if (runFlags().failureReported && !reportingOrEnding.exchange(true)) terminate(false);
  std::abort();
}

}  // namespace

RunFlags& runFlags() {
  static RunFlags flags;
  return flags;
}

void report(ErrorCode code, std::string_view argument) {
  const bool wasBusy = reportingOrEnding.exchange(true);
  flushConsoleOutputQuietly();
  DiagnosticLine line(code, argument);
  emitDiagnostic(line);
  runFlags().errorRaised = true;
  runFlags().failureReported = true;
  reportingOrEnding = wasBusy;
}

void raiseNestedStatement() { raiseIoError(ErrorCode::kIO02); }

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

void endProgram() {
  runFlags().errorRaised = true;
  // Between the main program and its recovery point lies nothing to unwind, so the
  // normal end goes straight to the termination that the recovery point would reach;
  // raising an exception on every run would cost nearly as much as writing one of the
  // two files.
  terminate();
}

void runProgram(void (*program)()) {
  platform::setFloatingPointEnvironment();
  // Take the standard handles before any file can be opened on a freed descriptor.
  standardHandle(platform::StdStream::Input);
  platform::installFaultHandlers(standardHandle(platform::StdStream::Error), &onProcessorFault);
  std::set_terminate(onTerminate);
  platform::installInterruptHandlers(&onInterrupt, &isInterruptPending);
  try {
    program();
  } catch (const Unwind&) {
  } catch (const std::bad_alloc&) {
    report(ErrorCode::kMO02);
  }
  terminate();
}

}  // namespace recio
