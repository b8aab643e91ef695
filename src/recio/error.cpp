// Diagnostics, unwinding to the recovery points, start-up and termination.
#include "recio/error.h"

#include <array>
#include <new>
#include <string>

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

/// The message of a code; "%s" marks where the raiser's argument goes.
const char* messageText(ErrorCode code) {
  switch (code) {
    case ErrorCode::kCP01: return "the processor refused an instruction or a memory access";
    case ErrorCode::kFM19: return "record layout reverted without a field for the values left";
    case ErrorCode::kIO02: return "I/O statement begun while another is in progress";
    case ErrorCode::kIO07: return "syntax error in free-form input";
    case ErrorCode::kIO09: return "I/O failure: %s";
    case ErrorCode::kIO10: return "value of the wrong kind for its field";
    case ErrorCode::kIO11: return "logical, character or complex value given for a number";
    case ErrorCode::kIO24: return "unit number above 999";
    case ErrorCode::kIO26: return "negative unit number";
    case ErrorCode::kIO27: return "record longer than the record length of the unit";
    case ErrorCode::kIO28: return "unknown value for %s in open request";
    case ErrorCode::kIO30: return "write on a unit that may only be read";
    case ErrorCode::kIO37: return "integer value out of range";
    case ErrorCode::kIO38: return "real value out of range";
    case ErrorCode::kKO04: return "integer division by zero";
    case ErrorCode::kKO05: return "keyboard interrupt";
    case ErrorCode::kLI03: return "square root of a negative number";
    case ErrorCode::kMO02: return "not enough memory for a unit or its record buffer";
    case ErrorCode::kNone: break;
  }
  return "unknown failure";
}

std::string diagnosticLine(ErrorCode code, std::string_view argument) {
  std::string line = "*ERR* ";
  line += kGroupLetters[errorGroup(code) & 31u];
  line += '-';
  const unsigned shown = errorNumber(code) + 1;
  line += static_cast<char>('0' + shown / 10 % 10);
  line += static_cast<char>('0' + shown % 10);
  line += ' ';
  const std::string_view message = messageText(code);
  const auto place = message.find("%s");
  if (place == std::string_view::npos) {
    line += message;
  } else {
    line += message.substr(0, place);
    line += argument;
    line += message.substr(place + 2);
  }
  return line;
}

/// Diagnostics that standard output could not take, for the last-resort message.
struct Collection {
  bool active = false;
  bool decided = false;
  std::string text;
};
Collection& collection() {
  static Collection c;
  return c;
}

void collect(std::string_view piece) {
  std::string& text = collection().text;
  std::string cleaned;
  for (char c : piece) {
    if (c != '\r') cleaned += c;
  }
  // A piece that would make the collection too long is dropped whole.
  if (text.size() + cleaned.size() <= 1023) text += cleaned;
}

bool writeDirect(platform::Handle handle, std::string_view bytes) {
  if (handle == platform::kInvalidHandle) return false;
  const platform::IoResult r = platform::writeBytes(handle, bytes.data(), bytes.size());
  return !r.error && r.count == bytes.size();
}

void emitDiagnostic(const std::string& line) {
  Collection& c = collection();
  if (!c.active) {
    const bool ok = writeDirect(standardHandle(platform::StdStream::Output), line);
    if (ok || c.decided) {
      c.decided = true;
      if (ok) writeDirect(standardHandle(platform::StdStream::Output), "\r\n");
      return;
    }
    // Standard output cannot take the first diagnostic: from now on the lines are
    // collected and shown where the user can still see them.
    c.decided = true;
    c.active = true;
  }
  collect(line);
  collect("\n");
  platform::showLastResortMessage(c.text);
}

void onInterrupt() {
  RunFlags& flags = runFlags();
  if (flags.inStatement.load()) flags.interruptPending.store(true);
}

bool isInterruptPending() { return runFlags().interruptPending.load(); }

[[noreturn]] void terminate() {
  runFlags().inStatement = false;
  runFlags().interruptPending = false;
  closeAllUnits();
  platform::exitProcess(runFlags().failureReported ? 1 : 0);
}

}  // namespace

RunFlags& runFlags() {
  static RunFlags flags;
  return flags;
}

void report(ErrorCode code, std::string_view argument) {
  flushConsoleOutputQuietly();
  emitDiagnostic(diagnosticLine(code, argument));
  runFlags().errorRaised = true;
  runFlags().failureReported = true;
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
