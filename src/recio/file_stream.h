// One open file below a unit: its handle, its write buffer and the status of its last operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/platform.h"
#include "recio/heap.h"

namespace recio {

/// The status of a stream's last operation.
enum class StreamStatus : std::uint8_t {
  kNoError,
  kDiskFull,
  kInvalidRecord,  ///< part of the status set; no stream of this program sets it yet
  kOutOfMemory,
  kBadOperation,
  kEndOfFile,        ///< part of the status set; end of input is reported by the reader
  kRecordTruncated,  ///< counts as no error; no stream of this program sets it yet
  kSystemError,
};

/// The reason text of a status; the system's own text for kSystemError, put into
/// `buffer` when it is no constant. Allocates nothing.
std::string_view statusText(StreamStatus status, platform::Error systemError = {},
                            std::span<char> buffer = {});

/// A file's handle and buffer. Records are appended to the buffer and written out when it
/// is full; a stream without a buffer (a device) writes each record through at once. A
/// failed write drops its bytes and keeps the failure until it is taken.
class FileStream {
 public:
  /// `ownsHandle` is false for the process's standard handles, which the run never closes.
  FileStream(platform::Handle handle, bool ownsHandle) noexcept
      : handle_(handle), ownsHandle_(ownsHandle) {}

  /// Gives the stream a buffer of `size` bytes; false when memory refuses it.
  bool allocateBuffer(std::size_t size);

  /// Cuts the file after the first record handed to it, so nothing of a reused file's old
  /// content survives beyond what this run writes.
  void cutAfterFirstRecord() { cutPending_ = true; }

  /// Appends one record: its characters, then CR LF when the line is ended.
  void putRecord(const char* chars, std::size_t count, bool ended);

  /// One write request of the waiting bytes, after finishing a request that a fault handler
  /// interrupted (settleInterruptedRequest).
  void writeOut();

  /// Finishes the write request (and the cut after it) that a fault handler interrupted: made
  /// again from its start on a file the run opened, so no record lands twice, and the cut that
  /// was owed made after what it stored; dropped on a handle it cannot go back on (a pipe, a
  /// standard handle), where it most likely went through. Nothing when no request is under way.
  void finishInterruptedRequest();

  bool failed() const {
    return status_ != StreamStatus::kNoError && status_ != StreamStatus::kRecordTruncated;
  }
  /// The reason of the failure held (empty when none), a system text put into `buffer`. The
  /// failure is forgotten as it is taken: each is reported once, or ignored once.
  std::string_view takeFailure(std::span<char> buffer) {
    if (!failed()) return {};
    const StreamStatus held = status_;
    status_ = StreamStatus::kNoError;
    return statusText(held, systemError_, buffer);
  }

  /// Writes out what waits and gives the reason to report at the close: the failure held,
  /// or that the file lost its name while the run held it; empty when the close is clean.
  std::string_view finish(std::span<char> buffer);

  /// Closes an owned handle; returns the close request's own failure.
  platform::Error close();

  platform::Handle handle() const { return handle_; }
  /// The buffer, also the read buffer of an input unit in stream mode.
  char* buffer() const { return buffer_.get(); }
  std::size_t capacity() const { return capacity_; }

 private:
  void append(const char* bytes, std::size_t count);
  void writeThrough(const char* bytes, std::size_t count);
  void flushBuffer();
  void cut();
  void noteWrite(const platform::IoResult& result, std::size_t asked);
  void beginRequest();
  void endRequest();

  platform::Handle handle_;
  bool ownsHandle_;
  bool cutPending_ = false;
  StreamStatus status_ = StreamStatus::kNoError;
  platform::Error systemError_;  ///< the system's failure when status is kSystemError
  HeapChars buffer_;
  std::size_t capacity_ = 0;
  std::size_t fill_ = 0;       ///< bytes waiting to be written
  std::uint64_t written_ = 0;  ///< bytes written to the file since it was opened
  // A write request of the buffer (and the cut after it) under way: a handler that runs in
  // the middle sees these, not the counts above, which the request is changing.
  bool busy_ = false;
  std::uint64_t busyFrom_ = 0;  ///< written_ when the request began
  std::size_t busyCount_ = 0;   ///< fill_ when the request began
  StreamStatus busyStatus_ = StreamStatus::kNoError;
  platform::Error busySystemError_;
};

/// Called first by the fault handler, whichever way it then ends the run: finishes the one write
/// request of a file that the fault interrupted, if any, so that no file is left half-changed.
/// Async-signal-safe; allocates nothing.
void settleInterruptedRequest();

}  // namespace recio
