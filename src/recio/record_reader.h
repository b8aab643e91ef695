// Records cut from a byte source, in device mode (one request a record) or stream mode.
#pragma once

#include <cstddef>
#include <string_view>

namespace recio {

/// Where the bytes come from: standard input, a file, or memory in tests and fuzzing.
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  /// One read request; 0 is end of data. Failures do not return.
  virtual std::size_t request(char* buffer, std::size_t size) = 0;
};

enum class ReadingMode {
  kDevice,    ///< an interactive console: one request is one line, ended by CR LF
  kDeviceLf,  ///< a terminal: one request is one line, ended by LF or CR LF
  kStream,    ///< a file or a pipe: lines are cut out of a read buffer
};

inline constexpr char kCtrlZ = 26;

class RecordReader {
 public:
  RecordReader() = default;
  /// `record` holds `recordCapacity` characters; `buffer` is the read buffer of stream
  /// mode (unused in device mode).
  RecordReader(RecordSource& source, ReadingMode mode, char* record, std::size_t recordCapacity,
               char* buffer, std::size_t bufferSize)
      : source_(&source),
        mode_(mode),
        record_(record),
        capacity_(recordCapacity),
        buffer_(buffer),
        bufferSize_(bufferSize) {}

  /// Reads the next record; false at end of file, and at every call after it.
  bool next();

  std::string_view record() const { return {record_, length_}; }

  /// Index of the next character of the record to examine.
  std::size_t position = 0;

 private:
  bool nextDevice();
  bool nextStream();
  /// The next byte of the read buffer without consuming it; false at end of data.
  bool peek(char& c);

  RecordSource* source_ = nullptr;
  ReadingMode mode_ = ReadingMode::kStream;
  char* record_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t length_ = 0;
  char* buffer_ = nullptr;
  std::size_t bufferSize_ = 0;
  std::size_t bufferPos_ = 0;
  std::size_t bufferFill_ = 0;
  bool endOfData_ = false;
  bool endOfFile_ = false;
};

}  // namespace recio
