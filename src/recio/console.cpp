// The console units, their read requests, and the quiet flush before a diagnostic.
#include "recio/console.h"

#include <string>

#include "recio/error.h"
#include "recio/standard_handle.h"
#include "recio/statement.h"

namespace recio {
namespace {

/// The console input's source. It holds nothing: each request finds the unit anew, so no
/// pointer outlives the unit.
class ConsoleSource final : public RecordSource {
 public:
  /// One read request on the input unit's stream: the bytes read, 0 at end of data. Raises
  /// IO-09 for a failed request; a read cut short by a keyboard interrupt unwinds the
  /// statement.
  std::size_t request(char* buffer, std::size_t size) override {
    const Unit* unit = findUnit(kConsoleInputUnit);
    FileStream* stream = unit ? unit->stream.get() : nullptr;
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
};

ConsoleSource consoleSource;

/// Cuts the input unit's records out of its own buffers, by how its source delivers lines.
void setUpReader(Unit& unit) {
  // A device has no read buffer of its own; a file or pipe reads through one.
  const ReadingMode deviceMode =
      platform::kTerminalEndsLinesWithLf ? ReadingMode::kDeviceLf : ReadingMode::kDevice;
  unit.reader = RecordReader(consoleSource, unit.device ? deviceMode : ReadingMode::kStream,
                             unit.recordBuffer.get(), unit.recordLength, unit.stream->buffer(),
                             unit.stream->capacity());
}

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
    if (!forOutput) setUpReader(unit);
    return unit;
  }
  HeapPtr<FileStream> stream = makeOnHeap<FileStream>(standardHandle(standard), false);
  if (!stream) raiseIoError(ErrorCode::kMO02);
  unit.device = platform::isCharDevice(stream->handle());
  unit.action = Action::kReadWrite;
  if (!unit.device && !stream->allocateBuffer(kSmallBufferSize)) raiseIoError(ErrorCode::kMO02);
  unit.stream = std::move(stream);
  unit.connected = true;
  if (!forOutput) setUpReader(unit);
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
      char ignored[kLongestReason];
      u->stream->takeFailure(ignored);
    }
  }
}

RecordReader& consoleInputReader() { return consoleInputUnit().reader; }

}  // namespace recio
