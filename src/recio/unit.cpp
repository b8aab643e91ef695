// Numbered units: the unit table, open requests, name resolution, record hand-over, closing.
#include "recio/unit.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "recio/error.h"
#include "recio/open_unit.h"
#include "recio/statement.h"
#include "text/ascii.h"

namespace recio {
namespace {

HeapPtr<Unit>& unitListHead() {
  static HeapPtr<Unit> head;
  return head;
}

/// The keyword lists of an open request.
constexpr std::array<std::string_view, 4> kStatusKeywords{"unknown", "old", "new", "scratch"};
constexpr std::array<std::string_view, 3> kAccessKeywords{"sequential", "direct", "append"};
constexpr std::array<std::string_view, 2> kFormKeywords{"formatted", "unformatted"};

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

template <std::size_t N>
void checkKeyword(std::string_view value, const std::array<std::string_view, N>& keywords,
                  const char* property) {
  // Only the first 15 characters of a value count, and it must equal a keyword in full.
  value = trimBlanks(value).substr(0, 15);
  for (const std::string_view keyword : keywords) {
    if (keyword.size() == value.size() &&
        std::equal(value.begin(), value.end(), keyword.begin(),
                   [](char a, char b) { return text::lowerAscii(a) == b; })) {
      return;
    }
  }
  raiseIoError(ErrorCode::kIO28, property);
}

void closeUnit(Unit& unit) {
  FileStream* stream = unit.stream.get();
  if (!stream || !unit.connected) return;
  unit.connected = false;
  char buffer[kLongestReason];
  const std::string_view failure = stream->finish(buffer);
  if (!failure.empty()) report(ErrorCode::kIO09, failure);
  // One line per file: a close that fails after the records already failed has nothing new
  // to tell the user, but the handle is released all the same.
  const platform::Error closeError = stream->close();
  if (closeError && failure.empty())
    report(ErrorCode::kIO09, platform::errorText(closeError, buffer));
}

}  // namespace

Unit* findUnit(std::int32_t number) {
  for (Unit* u = unitListHead().get(); u; u = u->next.get()) {
    if (u->number == number) return u;
  }
  return nullptr;
}

Unit& newUnit(std::int32_t number) {
  HeapPtr<Unit> unit = makeOnHeap<Unit>();
  HeapChars record = unit ? allocateChars(kDefaultRecordLength + 1) : HeapChars();
  if (!record) raiseIoError(ErrorCode::kMO02);
  std::memset(record.get(), ' ', kDefaultRecordLength + 1);
  unit->recordBuffer = std::move(record);
  unit->recordLength = kDefaultRecordLength;
  unit->bufferSize = kDefaultBufferSize;
  unit->number = number;
  unit->next = std::move(unitListHead());
  unitListHead() = std::move(unit);
  return *unitListHead();
}

void resolveName(Unit& unit, std::string_view given) {
  std::string name(trimBlanks(given));
  if (auto value = platform::findEnvironment(name)) name = *value;
  const platform::PathInfo info = platform::inspectPath(name);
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

void openStream(Unit& unit, bool cutAfterFirstRecord) {
  if (unit.action == Action::kNone) unit.action = Action::kReadWrite;
  const platform::Access access =
      unit.action == Action::kRead ? platform::Access::ReadOnly : platform::Access::ReadWrite;
  const platform::OpenResult opened = platform::openFile(unit.name, access);
  // A keyboard interrupt ended an open that waited: the statement ends and reports it.
  if (opened.error.code == platform::kInterrupted && runFlags().interruptPending) throw Unwind{};
  if (opened.error) {
    char buffer[kLongestReason];
    raiseIoError(ErrorCode::kIO09, platform::errorText(opened.error, buffer));
  }
  HeapPtr<FileStream> stream = makeOnHeap<FileStream>(opened.handle, true);
  if (!stream) {
    platform::closeFile(opened.handle);
    raiseIoError(ErrorCode::kMO02);
  }
  if (!unit.device) {
    // A device gets no buffer: each record reaches it at its hand-over.
    if (!stream->allocateBuffer(unit.bufferSize) && !stream->allocateBuffer(kSmallBufferSize)) {
      platform::closeFile(opened.handle);
      raiseIoError(ErrorCode::kIO09, statusText(StreamStatus::kOutOfMemory));
    }
    if (cutAfterFirstRecord) stream->cutAfterFirstRecord();
  }
  unit.stream = std::move(stream);
  unit.connected = true;
}

void openUnit(std::int32_t number, std::string_view name, std::string_view access,
              std::string_view status, std::string_view form) {
  runStatement([&] {
    if (number < 0) raiseIoError(ErrorCode::kIO26);
    if (number > 999) raiseIoError(ErrorCode::kIO24);
    // Each unit is connected once; a second request for it changes nothing.
    if (findUnit(number)) return;
    // Checked in this order, so that the first wrong keyword is the one reported. A keyword of
    // its list is taken and changes nothing: every unit here is the one kind unit.h names.
    checkKeyword(status, kStatusKeywords, "STATUS");
    checkKeyword(access, kAccessKeywords, "ACCESS");
    checkKeyword(form, kFormKeywords, "FORM");
    Unit& unit = newUnit(number);
    resolveName(unit, name);
    openStream(unit, true);
  });
}

void handOverRecord(Unit& unit, const char* chars, std::size_t count, bool ended) {
  FileStream* stream = unit.stream.get();
  if (!stream) raiseIoError(ErrorCode::kIO09, statusText(StreamStatus::kBadOperation));
  stream->putRecord(chars, count, ended);
  // Taken as it is raised: closing the unit later must not report the same failure again.
  char buffer[kLongestReason];
  const std::string_view failure = stream->takeFailure(buffer);
  if (!failure.empty()) raiseIoError(ErrorCode::kIO09, failure);
}

void closeAllUnits(bool releaseMemory) {
  // Newest first; a failure on one unit is reported and the walk goes on.
  for (Unit* unit = unitListHead().get(); unit; unit = unit->next.get()) closeUnit(*unit);
  if (releaseMemory) {
    HeapPtr<Unit> unit = std::move(unitListHead());
    while (unit) unit = std::move(unit->next);
  }
}

}  // namespace recio
