// Arbitrary bytes as console input, in both reading modes and for both target kinds.
// Every statement must end in a stored value, a deliberately untouched target or one
// error code a free-form read may raise, with the target untouched on error, and the
// input must run out in end of file rather than a hang.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>

#include "recio/free_form.h"
#include "recio/record_reader.h"

namespace {

using recio::ErrorCode;

/// Hands the bytes out in pieces of varying length, as a console (one line a request)
/// or a pipe (whatever has arrived) would.
class MemorySource final : public recio::RecordSource {
 public:
  MemorySource(const std::uint8_t* data, std::size_t size, std::uint8_t pieceSeed)
      : data_(data), size_(size), seed_(pieceSeed) {}

  std::size_t request(char* buffer, std::size_t size) override {
    if (size == 0) std::abort();
    if (pos_ == size_) return 0;
    // Piece lengths 1..64 from a simple generator, or everything asked for.
    seed_ = static_cast<std::uint8_t>(seed_ * 37 + 11);
    std::size_t n = seed_ & 0x80 ? size : static_cast<std::size_t>(seed_ & 0x3f) + 1;
    if (n > size) n = size;
    if (n > size_ - pos_) n = size_ - pos_;
    std::memcpy(buffer, data_ + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  std::uint8_t seed_;
};

bool mayBeRaised(ErrorCode code) {
  switch (code) {
    case ErrorCode::kIO07:
    case ErrorCode::kIO09:
    case ErrorCode::kIO11:
    case ErrorCode::kIO37:
    case ErrorCode::kIO38:
      return true;
    default:
      return false;
  }
}

template <class Target>
void readAll(recio::RecordReader& reader, Target start) {
  for (;;) {
    Target target = start;
    const recio::ReadOutcome outcome = recio::readFreeFormValue(reader, target);
    if (outcome.error == ErrorCode::kNone) {
      if constexpr (std::is_same_v<Target, double>) {
        // An accepted real is finite and normal, or zero.
        if (!std::isfinite(target) || (target != 0.0 && !std::isnormal(target))) std::abort();
      }
      continue;
    }
    if (!mayBeRaised(outcome.error)) std::abort();
    if (std::memcmp(&target, &start, sizeof target) != 0) std::abort();  // untouched
    if (outcome.error == ErrorCode::kIO09) {
      // Memory never fails a request: the only IO-09 is end of file, and it stays.
      if (outcome.argument != "end of file") std::abort();
      if (reader.next()) std::abort();
      return;
    }
    if (reader.record().size() > 1024) std::abort();  // a record never outgrows its buffer
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t control = data[0];
  const auto mode = !(control & 1)   ? recio::ReadingMode::kStream
                    : control & 0x80 ? recio::ReadingMode::kDeviceLf
                                     : recio::ReadingMode::kDevice;
  MemorySource source(data + 1, size - 1, static_cast<std::uint8_t>(control >> 2));
  // Exact sizes, so that the address sanitizer sees any write past either buffer.
  auto record = std::make_unique<char[]>(1024);
  auto buffer = std::make_unique<char[]>(128);
  recio::RecordReader reader(source, mode, record.get(), 1024, buffer.get(), 128);
  if (control & 2) {
    readAll<std::int32_t>(reader, 7);
  } else {
    readAll<double>(reader, 0.25);
  }
  return 0;
}
