// The text of a last-resort fault report, put together where nothing may be allocated:
// a fixed buffer, hexadecimal by hand, written out by the caller's own raw write.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

class FaultText {
 public:
  void add(const char* text) {
    while (*text != '\0') put(*text++);
  }
  void hex(std::uint64_t value, int digits = 2 * static_cast<int>(sizeof(std::uintptr_t))) {
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
      put("0123456789abcdef"[(value >> shift) & 0xf]);
  }
  void address(std::uint64_t value) {
    add("0x");
    hex(value);
  }
  /// One register: its name padded to three columns, then its value; four to a line.
  void reg(const char* name, std::uint64_t value) {
    add("  ");
    std::size_t width = 0;
    for (; name[width] != '\0'; ++width) put(name[width]);
    for (; width < 4; ++width) put(' ');
    hex(value);
    if (++registers_ % 4 == 0) add("\n");
  }
  void endRegisters() {
    if (registers_ % 4 != 0) add("\n");
    registers_ = 0;
  }
  /// Words from `from` up to `to`, four to a line, each line led by its address.
  void words(std::uintptr_t from, std::uintptr_t to) {
    words(from, to, [](std::uintptr_t at, std::uintptr_t* value) {
      *value = *reinterpret_cast<const volatile std::uintptr_t*>(at);
      return true;
    });
  }
  /// The same, each word taken by `read(address, &value)`, which is false for a word that
  /// cannot be read; the dump ends there with "not readable".
  template <class Read>
  void words(std::uintptr_t from, std::uintptr_t to, Read read) {
    constexpr std::uintptr_t kWord = sizeof(std::uintptr_t);
    for (std::uintptr_t at = from; at < to; at += kWord) {
      if ((at - from) % (4 * kWord) == 0) {
        add("  ");
        hex(at);
        add(" ");
      }
      std::uintptr_t value = 0;
      if (!read(at, &value)) {
        add(" not readable\n");
        return;
      }
      add(" ");
      hex(value);
      if ((at - from) % (4 * kWord) == 3 * kWord || at + kWord >= to) add("\n");
    }
  }
  const char* data() const { return text_; }
  std::size_t size() const { return length_; }
  void clear() { length_ = 0; }

 private:
  void put(char c) {
    if (length_ < sizeof text_) text_[length_++] = c;
  }
  char text_[4096];
  std::size_t length_ = 0;
  int registers_ = 0;
};

}  // namespace platform
