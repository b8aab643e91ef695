// One open file below a unit: buffered writes, the first-record cut, the close.
#include "recio/file_stream.h"

#include <algorithm>
#include <atomic>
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

// A write request of the buffer, or a cut with the request before it, is marked busy from
// before it starts until its result is noted, with the state as it was at its start. The
// fences keep the compiler from moving the marks across the request: a fault handler runs on
// this same thread, between any two instructions.
inline void FileStream::beginRequest() {
  busyFrom_ = written_;
  busyCount_ = fill_;
  busyStatus_ = status_;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  busy_ = true;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

inline void FileStream::endRequest() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  busy_ = false;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

// Whether the interrupted request stored its bytes, some of them or none cannot be known. On a
// file this run opened, the position is the count of bytes written since (the first-record
// cut leaves nothing beyond them), so the file is cut back to where the request began and the
// bytes go out again: its old content or exactly the records handed over, never a record
// twice. A handle the run cannot go back on keeps what the request stored; the bytes are not
// sent again.
void FileStream::finishInterruptedRequest() {
  busy_ = false;
  written_ = busyFrom_;
  fill_ = busyCount_;
  status_ = busyStatus_;
  if (!ownsHandle_ || platform::truncateAt(handle_, written_)) {
    fill_ = 0;
    return;
  }
  cutPending_ = false;  // the cut back leaves nothing beyond what is written now
}

// Bytes that could not be written are dropped with the failure recorded, so they are not
// written twice.
void FileStream::writeOut() {
  if (busy_) finishInterruptedRequest();
  flushBuffer();
}

inline void FileStream::flushBuffer() {
  if (fill_ == 0) return;
  const bool outermost = !busy_;
  if (outermost) beginRequest();
  noteWrite(platform::writeBytes(handle_, buffer_.get(), fill_), fill_);
  fill_ = 0;
  if (outermost) endRequest();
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
    if (fill_ == capacity_) flushBuffer();
  }
}

// A write that stored only part of the first record is cut after that part, so the file
// never holds new bytes before old ones; one that stored nothing leaves the file as it was.
void FileStream::cut() {
  beginRequest();
  flushBuffer();
  if (written_ > 0 || status_ == StreamStatus::kNoError) {
    if (platform::Error e = platform::truncateAt(handle_, written_)) {
      // The write's own failure, when there was one, is the one to report.
      if (status_ == StreamStatus::kNoError) {
        status_ = StreamStatus::kSystemError;
        systemError_ = e;
      }
    }
  }
  cutPending_ = false;
  endRequest();
}

void FileStream::putRecord(const char* chars, std::size_t count, bool ended) {
  if (capacity_ == 0) {
    // Unbuffered: the characters and the line end go out as two requests.
    writeThrough(chars, count);
    if (ended) writeThrough("\r\n", 2);
    return;
  }
  if (status_ == StreamStatus::kNoError && capacity_ - fill_ >= count + 2) {
    // The whole record at once: a handler that runs in the middle finds it in the buffer
    // complete or not at all.
    std::memcpy(buffer_.get() + fill_, chars, count);
    std::size_t end = fill_ + count;
    if (ended) {
      buffer_[end++] = '\r';
      buffer_[end++] = '\n';
    }
    std::atomic_signal_fence(std::memory_order_seq_cst);
    fill_ = end;
    if (fill_ == capacity_) flushBuffer();
  } else {
    append(chars, count);
    if (ended) append("\r\n", 2);
  }
  if (cutPending_) cut();
}

std::string_view FileStream::finish(std::span<char> buffer) {
  writeOut();
  if (const std::string_view failure = takeFailure(buffer); !failure.empty()) return failure;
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
