// Cutting records out of the console input.
#include "recio/record_reader.h"

namespace recio {

bool RecordReader::next() {
  position = 0;
  length_ = 0;
  if (endOfFile_) return false;
  const bool got = mode_ == ReadingMode::kStream ? nextStream() : nextDevice();
  if (!got) {
    endOfFile_ = true;
    length_ = 0;
  }
  return got;
}

bool RecordReader::nextDevice() {
  const std::size_t n = source_->request(record_, capacity_);
  if (n == 0) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = record_[i];
    if (c == kCtrlZ) return false;
    const bool last = i + 1 == n;
    if (c == '\r' && (last || record_[i + 1] == '\n')) {
      // Whatever the request delivered after the line end is not used.
      length_ = i;
      return true;
    }
    // A terminal that ends lines with LF ends the record at the first one, as at CR LF:
    // text pasted at a prompt arrives as several lines in one request, and only the
    // first is this record. Where lines end with CR LF, an LF ends the record only as
    // the last byte delivered.
    if (c == '\n' && (last || mode_ == ReadingMode::kDeviceLf)) {
      length_ = i;
      return true;
    }
  }
  // A line longer than the record arrives as several records.
  length_ = n;
  return true;
}

bool RecordReader::peek(char& c) {
  if (bufferPos_ == bufferFill_) {
    if (endOfData_) return false;
    bufferFill_ = source_->request(buffer_, bufferSize_);
    bufferPos_ = 0;
    if (bufferFill_ == 0) {
      endOfData_ = true;
      return false;
    }
  }
  c = buffer_[bufferPos_];
  return true;
}

bool RecordReader::nextStream() {
  bool built = false;  // a character was met, stored or not
  bool pendingCr = false;
  auto store = [&](char c) {
    built = true;
    if (length_ < capacity_) record_[length_++] = c;  // the rest of a long line is dropped
  };
  char c = 0;
  while (peek(c)) {
    if (c == kCtrlZ) {
      // Stays unread: it ends this record if it holds something, and is end of file
      // for every later read.
      if (pendingCr) store('\r');
      return built;
    }
    ++bufferPos_;
    if (c == '\n') return true;  // a CR right before it is dropped with it
    if (pendingCr) store('\r');
    pendingCr = c == '\r';
    if (!pendingCr) store(c);
  }
  if (pendingCr) store('\r');
  return built;
}

}  // namespace recio
