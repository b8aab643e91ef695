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

namespace {

// The stream whose write request is under way, for the fault handler; one at a time, since the
// program has one thread and a handler that interrupts a request finishes it before any other.
FileStream* volatile requestUnderWay = nullptr;

}  // namespace

// A write request of the buffer, or a cut with the request before it, is marked busy from
// before it starts until its result is noted, with the state as it was at its start. The
// fences keep the compiler from moving the marks across the request: a fault handler runs on
// this same thread, between any two instructions.
inline void FileStream::beginRequest() {
  busyFrom_ = written_;
  busyCount_ = fill_;
  busyStatus_ = status_;
  busySystemError_ = systemError_;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  requestUnderWay = this;
  busy_ = true;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

inline void FileStream::endRequest() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  busy_ = false;
  requestUnderWay = nullptr;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

// Whether the interrupted request stored its bytes, some of them or none cannot be known: the
// handler may have come before the write, or after it but before its count was noted. So the
// request is made again, the same bytes at the same place, where it meets the same file-size
// limit and needs no more room than the first time, so it stores at least what that one did;
// on a file this run opened the position is the count of bytes written since (the first-record
// cut leaves nothing beyond them). Only then, when the first-record cut was owed, is the file
// cut, after what is now written, as the cut itself does: nothing of an old file's content is
// given up before this run's bytes are in its place, so a reused file that the write cannot
// reach (a limit of 0) stays exactly as it was, and one it reached holds this run's first record
// or the part of it that fitted, nothing old behind it. A handle the run cannot go back on keeps
// what the request stored; the bytes are not sent again. The stream's fields change only at the
// end, from the values the request began with.
void FileStream::finishInterruptedRequest() {
  if (!busy_) return;
  const bool cutOwed = cutPending_;
  std::uint64_t written = busyFrom_;
  StreamStatus status = busyStatus_;
  platform::Error systemError = busySystemError_;
  const bool wentBack = ownsHandle_ && !platform::seekTo(handle_, busyFrom_);
  if (wentBack) {
    const platform::IoResult again = platform::writeBytes(handle_, buffer_.get(), busyCount_);
    written += again.count;
    if (again.error) {
      status = StreamStatus::kSystemError;
      systemError = again.error;
    } else if (again.count < busyCount_) {
      status = StreamStatus::kDiskFull;
    }
    if (cutOwed && (written > 0 || status == StreamStatus::kNoError)) {
      const platform::Error e = platform::truncateAt(handle_, written);
      if (e && status == StreamStatus::kNoError) {
        status = StreamStatus::kSystemError;
        systemError = e;
      }
    }
  }
  written_ = written;
  status_ = status;
  systemError_ = systemError;
  fill_ = 0;
  if (wentBack) cutPending_ = false;
  endRequest();
}

void settleInterruptedRequest() {
  if (FileStream* stream = requestUnderWay) stream->finishInterruptedRequest();
}

// Bytes that could not be written are dropped with the failure recorded, so they are not
// written twice.
void FileStream::writeOut() {
  finishInterruptedRequest();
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
