// The console units, their read requests, and the quiet flush before a diagnostic.
#include "recio/console.h"

#include <string>

#include "recio/error.h"
#include "recio/standard_handle.h"
#include "recio/statement.h"

namespace recio {
namespace {

/// Binds a console unit to its standard handle, or to the file that the environment
/// variable named after its number names.
Unit& makeConsoleUnit(std::int32_t number, platform::StdStream standard, bool forOutput) {
  Unit& unit = newUnit(number);
  if (auto name = platform::findEnvironment(std::to_string(number))) {
    resolveName(unit, *name);
    // A device named for the input unit is opened for reading: a console device cannot be
    // opened for both directions at once, and the input unit only reads.
    if (!forOutput && unit.device) unit.action = Action::kRead;
    openStream(unit, forOutput);
    return unit;
  }
  HeapPtr<FileStream> stream = makeOnHeap<FileStream>(standardHandle(standard), false);
  if (!stream) raiseIoError(ErrorCode::kMO02);
  unit.device = platform::isCharDevice(stream->handle());
  unit.action = Action::kReadWrite;
  if (!unit.device && !stream->allocateBuffer(kSmallBufferSize)) raiseIoError(ErrorCode::kMO02);
  unit.stream = std::move(stream);
  unit.connected = true;
  return unit;
}

}  // namespace

Unit& consoleOutputUnit() {
  if (Unit* u = findUnit(kConsoleOutputUnit)) return *u;
  // From now on a diagnostic has earlier console output to follow.
  setBeforeDiagnostic(&flushConsoleOutputQuietly);
  return makeConsoleUnit(kConsoleOutputUnit, platform::StdStream::Output, true);
}

Unit& consoleInputUnit() {
  if (Unit* u = findUnit(kConsoleInputUnit)) return *u;
  return makeConsoleUnit(kConsoleInputUnit, platform::StdStream::Input, false);
}

void flushConsoleOutputQuietly() {
  if (Unit* u = findUnit(kConsoleOutputUnit)) {
    if (u->stream && !u->stream->failed()) {
      u->stream->writeOut();
      // Quiet means quiet: a failure here is not reported again when the unit closes.
      u->stream->clearFailure();
    }
  }
}

std::size_t readRequest(Unit& unit, char* buffer, std::size_t size) {
  FileStream* stream = unit.stream.get();
  if (!stream) raiseIoError(ErrorCode::kIO09, statusText(StreamStatus::kBadOperation));
  for (;;) {
    // An interrupt that came before the wait ends the statement just the same.
    if (runFlags().interruptPending) throw Unwind{};
    const platform::IoResult r = platform::readBytes(stream->handle(), buffer, size);
    if (!r.error) return r.count;
    if (platform::isBrokenPipe(r.error)) return 0;
    if (r.error.code == platform::kInterrupted) {
      // A keyboard interrupt ended the wait: the statement ends and reports it.
      if (runFlags().interruptPending) throw Unwind{};
      continue;
    }
    char reason[kLongestReason];
    raiseIoError(ErrorCode::kIO09, platform::errorText(r.error, reason));
  }
}

}  // namespace recio
