// One open file below a unit: buffered writes, the first-record cut, the close.
#include "recio/file_stream.h"

#include <algorithm>
#include <cstring>

namespace recio {

std::string_view statusText(StreamStatus status, platform::Error systemError,
                            std::span<char> buffer) {
  switch (status) {
    case StreamStatus::kNoError:
      return {};
    case StreamStatus::kDiskFull:
      return "disk full";
    case StreamStatus::kInvalidRecord:
      return "invalid record";
    case StreamStatus::kOutOfMemory:
      return "out of memory";
    case StreamStatus::kBadOperation:
      return "bad operation";
    case StreamStatus::kEndOfFile:
      return "end of file";
    case StreamStatus::kRecordTruncated:
      return "record truncated";
    case StreamStatus::kSystemError:
      return platform::errorText(systemError, buffer);
  }
  return {};
}

bool FileStream::allocateBuffer(std::size_t size) {
  buffer_ = allocateChars(size);
  capacity_ = buffer_ ? size : 0;
  return buffer_ != nullptr;
}

inline void FileStream::noteWrite(const platform::IoResult& result, std::size_t asked) {
  written_ += result.count;
  if (result.error) {
    status_ = StreamStatus::kSystemError;
    systemError_ = result.error;
  } else if (result.count < asked) {
    status_ = StreamStatus::kDiskFull;
  }
}

// The helpers of putRecord are inline: it runs for every record of the run.

// Bytes that could not be written are dropped with the failure recorded, so they are not
// written twice.
void FileStream::writeOut() {
  if (fill_ == 0) return;
  noteWrite(platform::writeBytes(handle_, buffer_.get(), fill_), fill_);
  fill_ = 0;
}

inline void FileStream::writeThrough(const char* bytes, std::size_t count) {
  if (count == 0 || status_ != StreamStatus::kNoError) return;
  noteWrite(platform::writeBytes(handle_, bytes, count), count);
}

inline void FileStream::append(const char* bytes, std::size_t count) {
  while (count > 0 && status_ == StreamStatus::kNoError) {
    const std::size_t n = std::min(capacity_ - fill_, count);
    std::memcpy(buffer_.get() + fill_, bytes, n);
    fill_ += n;
    bytes += n;
    count -= n;
    if (fill_ == capacity_) writeOut();
  }
}

// A write that stored only part of the first record is cut after that part, so the file
// never holds new bytes before old ones; one that stored nothing leaves the file as it was.
void FileStream::cut() {
  cutPending_ = false;
  writeOut();
  if (written_ > 0 || status_ == StreamStatus::kNoError) {
    if (platform::Error e = platform::truncateAt(handle_, written_)) {
      // The write's own failure, when there was one, is the one to report.
      if (status_ == StreamStatus::kNoError) {
        status_ = StreamStatus::kSystemError;
        systemError_ = e;
      }
    }
  }
}

void FileStream::putRecord(const char* chars, std::size_t count, bool ended) {
  if (capacity_ == 0) {
    // Unbuffered: the characters and the line end go out as two requests.
    writeThrough(chars, count);
    if (ended) writeThrough("\r\n", 2);
    return;
  }
  append(chars, count);
  if (ended) append("\r\n", 2);
  if (cutPending_) cut();
}

std::string_view FileStream::finish(std::span<char> buffer) {
  writeOut();
  if (failed()) return statusText(status_, systemError_, buffer);
  if (ownsHandle_ && written_ > 0 && platform::hasLostItsName(handle_)) {
    // Its directory was removed while the run held it open: the records went nowhere, and
    // an ordinary end would tell the user they are on disk.
    return "No such file or directory";
  }
  return {};
}

platform::Error FileStream::close() {
  if (!ownsHandle_ || handle_ == platform::kInvalidHandle) return {};
  const platform::Error e = platform::closeFile(handle_);
  handle_ = platform::kInvalidHandle;
  return e;
}

}  // namespace recio
