// Numbered units: the unit table, the connection rules, record hand-over and closing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "recio/file_stream.h"
#include "recio/heap.h"
#include "recio/record_reader.h"

namespace recio {

inline constexpr std::uint32_t kDefaultRecordLength = 1024;
inline constexpr std::uint32_t kDefaultBufferSize = 16384;
/// The console's units carry numbers no open request can give.
inline constexpr std::int32_t kConsoleInputUnit = -2;
inline constexpr std::int32_t kConsoleOutputUnit = -3;
/// The smaller buffer taken when a unit's own buffer size cannot be had, and the buffer
/// of a console unit that is no device.
inline constexpr std::size_t kSmallBufferSize = 128;

enum class Action : std::uint8_t { kNone, kRead, kWrite, kReadWrite };

/// A connection. Every unit is the same kind of one: sequential, formatted, of text records
/// (characters, then CR LF) with no carriage control, shared as openFile shares a file. Those
/// properties are where the records are written and read, so they are no fields here, and an
/// open request's keywords are only checked (unit.cpp).
struct Unit {
  HeapPtr<Unit> next;
  HeapPtr<FileStream> stream;  ///< absent until the file is opened
  std::string name;
  HeapChars recordBuffer;
  std::uint32_t recordLength = 0;
  std::uint32_t bufferSize = 0;
  std::int32_t number = 0;
  Action action = Action::kNone;
  bool device = false;
  bool connected = false;
  /// An input unit's records, cut out of its own record buffer and stream buffer; set up
  /// with the unit, so it lives and goes with the buffers it points into.
  RecordReader reader;
};

/// The unit with this number, or nullptr.
Unit* findUnit(std::int32_t number);

/// A new unit at the head of the table, with its record buffer and the default
/// properties. Raises MO02 when memory refuses it.
Unit& newUnit(std::int32_t number);

/// Resolves a file name as an open request does: trimmed, replaced by an environment
/// variable of the same name, inspected, made absolute.
void resolveName(Unit& unit, std::string_view given);

/// Opens the unit's file at once, with a buffer unless it is a device; a buffered file
/// is cut after its first record when `cutAfterFirstRecord` is set. A failed open raises
/// IO-09 and leaves the unit in the table without a stream.
void openStream(Unit& unit, bool cutAfterFirstRecord);

/// Hands one finished record to the unit's stream: the characters, then CR LF when
/// the line is ended. Raises IO-09 when the stream refuses it.
void handOverRecord(Unit& unit, const char* chars, std::size_t count, bool ended);

/// Writes out and closes every unit, newest first; a failure on one unit is reported
/// and the others are still closed. Allocates nothing; frees the units' memory only when
/// `releaseMemory` is set (after a processor fault the allocator may be mid-change).
void closeAllUnits(bool releaseMemory = true);

}  // namespace recio
