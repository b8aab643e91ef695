// The units of the run, their file streams, and the record hand-over below the writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace recio {

inline constexpr std::int32_t kConsoleInputUnit = -2;
inline constexpr std::int32_t kConsoleOutputUnit = -3;
/// The buffer of the console output unit when standard output is not a device, and
/// the read buffer of standard input in stream mode.
inline constexpr std::size_t kConsoleBufferSize = 128;

/// The status of a stream's last operation.
enum class StreamStatus : std::uint8_t {
  kNoError,
  kDiskFull,
  kInvalidRecord,
  kOutOfMemory,
  kBadOperation,
  kEndOfFile,
  kRecordTruncated,
  kSystemError,
};

/// The longest reason text a diagnostic carries; longer system texts are cut.
inline constexpr std::size_t kLongestReason = 128;

/// The reason text of a status; the system's own text for kSystemError, put into
/// `buffer` when it is no constant. Allocates nothing.
std::string_view statusText(StreamStatus status, platform::Error systemError = {},
                            std::span<char> buffer = {});

struct FileStream {
  platform::Handle handle = platform::kInvalidHandle;
  bool ownsHandle = true;  ///< false for the process's standard handles
  /// Write buffer (and read buffer for an input unit); capacity 0 writes each record
  /// through at once, as for a device.
  std::unique_ptr<char[]> buffer;
  std::size_t capacity = 0;
  std::size_t fill = 0;      ///< bytes waiting to be written
  std::size_t readPos = 0;   ///< next byte to hand out of a read buffer
  std::size_t readFill = 0;  ///< bytes held by a read buffer
  std::uint64_t written = 0; ///< bytes written to the file since it was opened
  bool cutAfterFirstRecord = false;
  bool cut = false;
  bool endOfFile = false;
  StreamStatus status = StreamStatus::kNoError;
  platform::Error systemError;  ///< the system's failure when status is kSystemError
};

enum class Action : std::uint8_t { kNone, kRead, kWrite, kReadWrite };

struct Unit {
  std::unique_ptr<Unit> next;
  std::unique_ptr<FileStream> stream;
  std::string name;
  std::unique_ptr<char[]> recordBuffer;
  std::uint32_t recordLength = 0;
  std::uint32_t bufferSize = 0;
  std::int32_t number = 0;
  std::uint8_t recordType = 0;
  Action action = Action::kNone;
  std::uint8_t blank = 0;
  std::uint8_t status = 0;
  std::uint8_t access = 0;
  std::uint8_t form = 0;
  std::uint8_t carriageControl = 0;
  std::uint8_t share = 0;
  bool device = false;
  bool exists = false;
  bool connected = false;
  bool terminal = false;  ///< a console unit bound to an interactive terminal
};

/// The process's standard handle as it was when the run began, so that a file opened
/// later on a freed descriptor is never taken for the console.
platform::Handle standardHandle(platform::StdStream stream);

/// The unit with this number, or nullptr.
Unit* findUnit(std::int32_t number);

/// The console units, made on first use (bound to the standard handles, or to the
/// file named by the environment variable "-2" or "-3").
Unit& consoleOutputUnit();
Unit& consoleInputUnit();

/// Hands one finished record to the unit's stream: the characters, then CR LF when
/// the line is ended. Raises IO-09 when the stream refuses it.
void handOverRecord(Unit& unit, const char* chars, std::size_t count, bool ended);

/// Writes out what the console output unit holds, ignoring failures: used before a
/// diagnostic, which must follow all earlier output.
void flushConsoleOutputQuietly();

/// One read request on an input unit's source: the bytes read, 0 at end of data.
/// Raises IO-09 for a failed request; a read cut short by a keyboard interrupt
/// unwinds the statement.
std::size_t readRequest(Unit& unit, char* buffer, std::size_t size);

}  // namespace recio
