// Numbered units: open requests, file streams, record hand-over and closing.
#include "recio/unit.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>

#include "recio/error.h"
#include "recio/statement.h"
#include "recio/unit_list.h"

namespace recio {
namespace {

std::unique_ptr<Unit>& unitListHead() {
  static std::unique_ptr<Unit> head;
  return head;
}

/// The keyword lists of an open request; a value's code is its position plus one.
constexpr std::array<std::string_view, 4> kStatusKeywords{"unknown", "old", "new", "scratch"};
constexpr std::array<std::string_view, 3> kAccessKeywords{"sequential", "direct", "append"};
constexpr std::array<std::string_view, 2> kFormKeywords{"formatted", "unformatted"};
constexpr std::uint8_t kBlankNull = 1;
constexpr std::uint8_t kCarriageControlNo = 2;
constexpr std::uint8_t kShareCompat = 1;
constexpr std::uint8_t kRecordTypeText = 3;

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

template <std::size_t N>
std::uint8_t matchKeyword(std::string_view value, const std::array<std::string_view, N>& keywords,
                          const char* property) {
  // Only the first 15 characters of a value count, and it must equal a keyword in full.
  value = trimBlanks(value).substr(0, 15);
  for (std::size_t i = 0; i < N; ++i) {
    const std::string_view keyword = keywords[i];
    if (keyword.size() == value.size() &&
        std::equal(value.begin(), value.end(), keyword.begin(),
                   [](char a, char b) { return lowerAscii(a) == b; })) {
      return static_cast<std::uint8_t>(i + 1);
    }
  }
  raiseIoError(ErrorCode::kIO28, property);
}

Unit& newUnit(std::int32_t number) {
  auto* unit = new (std::nothrow) Unit;
  char* record = unit ? new (std::nothrow) char[kDefaultRecordLength + 1] : nullptr;
  if (!record) {
    delete unit;
    raiseIoError(ErrorCode::kMO02);
  }
  unit->recordBuffer.reset(record);
  unit->recordLength = kDefaultRecordLength;
  unit->bufferSize = kDefaultBufferSize;
  unit->number = number;
  std::memset(record, ' ', kDefaultRecordLength + 1);
  unit->next = std::move(unitListHead());
  unitListHead().reset(unit);
  return *unit;
}

void setSystemFailure(FileStream& stream, platform::Error error) {
  stream.status = StreamStatus::kSystemError;
  stream.systemText = platform::errorText(error);
}

/// One write request of the waiting bytes. Bytes that could not be written are
/// dropped with the failure recorded, so they are not written twice.
void writeOut(FileStream& stream) {
  if (stream.fill == 0) return;
  const platform::IoResult r = platform::writeBytes(stream.handle, stream.buffer.get(), stream.fill);
  stream.written += r.count;
  if (r.error) {
    setSystemFailure(stream, r.error);
  } else if (r.count < stream.fill) {
    stream.status = StreamStatus::kDiskFull;
  }
  stream.fill = 0;
}

void writeThrough(FileStream& stream, const char* bytes, std::size_t count) {
  if (count == 0 || stream.status != StreamStatus::kNoError) return;
  const platform::IoResult r = platform::writeBytes(stream.handle, bytes, count);
  stream.written += r.count;
  if (r.error) {
    setSystemFailure(stream, r.error);
  } else if (r.count < count) {
    stream.status = StreamStatus::kDiskFull;
  }
}

void append(FileStream& stream, const char* bytes, std::size_t count) {
  while (count > 0 && stream.status == StreamStatus::kNoError) {
    const std::size_t room = stream.capacity - stream.fill;
    const std::size_t n = std::min(room, count);
    std::memcpy(stream.buffer.get() + stream.fill, bytes, n);
    stream.fill += n;
    bytes += n;
    count -= n;
    if (stream.fill == stream.capacity) writeOut(stream);
  }
}

void raiseOnFailure(FileStream& stream) {
  if (stream.status == StreamStatus::kNoError || stream.status == StreamStatus::kRecordTruncated) {
    return;
  }
  // Reported once: closing the unit later must not report the same failure again.
  const std::string reason = statusText(stream.status, stream.systemText);
  stream.status = StreamStatus::kNoError;
  raiseIoError(ErrorCode::kIO09, reason);
}

/// Resolves a file name as the open request does: trimmed, replaced by an environment
/// variable of the same name, inspected, made absolute.
void resolveName(Unit& unit, std::string_view given) {
  std::string name(trimBlanks(given));
  if (auto value = platform::findEnvironment(name)) name = *value;
  const platform::PathInfo info = platform::inspectPath(name);
  unit.exists = info.exists;
  unit.device = info.isCharDevice;
  if (info.exists && !info.isCharDevice) {
    unit.action = info.writable ? Action::kReadWrite : Action::kRead;
  }
  if (auto absolute = platform::absolutePath(name)) {
    name = std::move(*absolute);
  } else if (info.exists) {
    raiseIoError(ErrorCode::kIO09, "No such file or directory");
  }
  unit.name = std::move(name);
}

/// Opens the unit's file at once with its buffer. A failed open leaves the unit in
/// the list without a stream.
void openStream(Unit& unit) {
  if (unit.action == Action::kNone) unit.action = Action::kReadWrite;
  const platform::Access access =
      unit.action == Action::kRead ? platform::Access::ReadOnly : platform::Access::ReadWrite;
  const platform::OpenResult opened = platform::openFile(unit.name, access);
  if (opened.error) raiseIoError(ErrorCode::kIO09, platform::errorText(opened.error));
  auto stream = std::make_unique<FileStream>();
  stream->handle = opened.handle;
  if (!unit.device) {
    // A device gets no buffer: each record reaches it at its hand-over.
    for (std::size_t size : {static_cast<std::size_t>(unit.bufferSize), kConsoleBufferSize}) {
      stream->buffer.reset(new (std::nothrow) char[size]);
      if (stream->buffer) {
        stream->capacity = size;
        break;
      }
    }
    if (!stream->buffer) {
      platform::closeFile(opened.handle);
      raiseIoError(ErrorCode::kIO09, statusText(StreamStatus::kOutOfMemory, {}));
    }
    stream->cutAfterFirstRecord = true;
  }
  unit.stream = std::move(stream);
  unit.exists = true;
  unit.connected = true;
}

void setDefaults(Unit& unit) {
  unit.blank = kBlankNull;
  unit.carriageControl = kCarriageControlNo;
  unit.share = kShareCompat;
  unit.recordType = kRecordTypeText;
}

/// Binds a console unit to its standard handle, or to the file that the environment
/// variable named after its number names.
Unit& makeConsoleUnit(std::int32_t number, platform::StdStream standard, bool forOutput) {
  Unit& unit = newUnit(number);
  setDefaults(unit);
  if (auto name = platform::findEnvironment(std::to_string(number))) {
    resolveName(unit, *name);
    // A device named for the input unit is opened for reading: a console device cannot be
    // opened for both directions at once, and the input unit only reads.
    if (!forOutput && unit.device) unit.action = Action::kRead;
    openStream(unit);
    if (!forOutput) unit.stream->cutAfterFirstRecord = false;
    return unit;
  }
  auto stream = std::make_unique<FileStream>();
  stream->handle = standardHandle(standard);
  stream->ownsHandle = false;
  unit.device = platform::isCharDevice(stream->handle);
  unit.terminal = unit.device;
  unit.action = Action::kReadWrite;
  if (!unit.device) {
    stream->buffer.reset(new (std::nothrow) char[kConsoleBufferSize]);
    if (!stream->buffer) raiseIoError(ErrorCode::kMO02);
    stream->capacity = kConsoleBufferSize;
  }
  unit.stream = std::move(stream);
  unit.connected = true;
  return unit;
}

void closeUnit(Unit& unit) {
  FileStream* stream = unit.stream.get();
  if (!stream) return;
  if (unit.number != kConsoleInputUnit) writeOut(*stream);
  if (stream->status != StreamStatus::kNoError && stream->status != StreamStatus::kRecordTruncated) {
    report(ErrorCode::kIO09, statusText(stream->status, stream->systemText));
  } else if (stream->ownsHandle && stream->written > 0 && platform::hasLostItsName(stream->handle)) {
    // Its directory was removed while the run held it open: the records went nowhere, and
    // an ordinary end would tell the user they are on disk.
    report(ErrorCode::kIO09, "No such file or directory");
  }
  if (stream->ownsHandle && stream->handle != platform::kInvalidHandle) {
    if (platform::Error e = platform::closeFile(stream->handle)) report(ErrorCode::kIO09, platform::errorText(e));
  }
  unit.stream.reset();
}

}  // namespace

std::string statusText(StreamStatus status, const std::string& systemText) {
  switch (status) {
    case StreamStatus::kNoError: return {};
    case StreamStatus::kDiskFull: return "disk full";
    case StreamStatus::kInvalidRecord: return "invalid record";
    case StreamStatus::kOutOfMemory: return "out of memory";
    case StreamStatus::kBadOperation: return "bad operation";
    case StreamStatus::kEndOfFile: return "end of file";
    case StreamStatus::kRecordTruncated: return "record truncated";
    case StreamStatus::kSystemError: return systemText;
  }
  return {};
}

platform::Handle standardHandle(platform::StdStream stream) {
  static const std::array<platform::Handle, 3> handles{
      platform::stdHandle(platform::StdStream::Input),
      platform::stdHandle(platform::StdStream::Output),
      platform::stdHandle(platform::StdStream::Error)};
  return handles[static_cast<std::size_t>(stream)];
}

Unit* findUnit(std::int32_t number) {
  for (Unit* u = unitListHead().get(); u; u = u->next.get()) {
    if (u->number == number) return u;
  }
  return nullptr;
}

Unit& consoleOutputUnit() {
  if (Unit* u = findUnit(kConsoleOutputUnit)) return *u;
  return makeConsoleUnit(kConsoleOutputUnit, platform::StdStream::Output, true);
}

Unit& consoleInputUnit() {
  if (Unit* u = findUnit(kConsoleInputUnit)) return *u;
  return makeConsoleUnit(kConsoleInputUnit, platform::StdStream::Input, false);
}

void openUnit(std::int32_t number, std::string_view name, std::string_view access,
              std::string_view status, std::string_view form) {
  runStatement([&] {
    if (number < 0) raiseIoError(ErrorCode::kIO26);
    if (number > 999) raiseIoError(ErrorCode::kIO24);
    // Each unit is connected once; a second request for it changes nothing.
    if (findUnit(number)) return;
    const std::uint8_t statusCode = matchKeyword(status, kStatusKeywords, "STATUS");
    const std::uint8_t accessCode = matchKeyword(access, kAccessKeywords, "ACCESS");
    const std::uint8_t formCode = matchKeyword(form, kFormKeywords, "FORM");
    Unit& unit = newUnit(number);
    unit.status = statusCode;
    unit.access = accessCode;
    unit.form = formCode;
    resolveName(unit, name);
    setDefaults(unit);
    openStream(unit);
  });
}

void handOverRecord(Unit& unit, const char* chars, std::size_t count, bool ended) {
  FileStream* stream = unit.stream.get();
  if (!stream) raiseIoError(ErrorCode::kIO09, statusText(StreamStatus::kBadOperation, {}));
  if (stream->capacity == 0) {
    // Unbuffered: the characters and the line end go out as two requests.
    writeThrough(*stream, chars, count);
    if (ended) writeThrough(*stream, "\r\n", 2);
  } else {
    append(*stream, chars, count);
    if (ended) append(*stream, "\r\n", 2);
    if (stream->cutAfterFirstRecord && !stream->cut) {
      // The first record cuts a reused file: nothing of its old content survives
      // beyond what this run has written.
      stream->cut = true;
      writeOut(*stream);
      if (stream->status == StreamStatus::kNoError) {
        if (platform::Error e = platform::truncateAt(stream->handle, stream->written)) {
          setSystemFailure(*stream, e);
        }
      }
    }
  }
  raiseOnFailure(*stream);
}

void flushConsoleOutputQuietly() {
  if (Unit* u = findUnit(kConsoleOutputUnit)) {
    if (u->stream && u->stream->status == StreamStatus::kNoError) {
      writeOut(*u->stream);
      // Quiet means quiet: a failure here is not reported again when the unit closes.
      u->stream->status = StreamStatus::kNoError;
    }
  }
}

std::size_t readRequest(Unit& unit, char* buffer, std::size_t size) {
  FileStream* stream = unit.stream.get();
  if (!stream) raiseIoError(ErrorCode::kIO09, statusText(StreamStatus::kBadOperation, {}));
  for (;;) {
    // An interrupt that came before the wait ends the statement just the same.
    if (runFlags().interruptPending) throw Unwind{};
    const platform::IoResult r = platform::readBytes(stream->handle, buffer, size);
    if (!r.error) return r.count;
    if (platform::isBrokenPipe(r.error)) return 0;
    if (r.error.code == platform::kInterrupted) {
      // A keyboard interrupt ended the wait: the statement ends and reports it.
      if (runFlags().interruptPending) throw Unwind{};
      continue;
    }
    raiseIoError(ErrorCode::kIO09, platform::errorText(r.error));
  }
}

void closeAllUnits() {
  // Newest first; a failure on one unit is reported and the walk goes on.
  std::unique_ptr<Unit> unit = std::move(unitListHead());
  while (unit) {
    closeUnit(*unit);
    unit = std::move(unit->next);
  }
}

}  // namespace recio
