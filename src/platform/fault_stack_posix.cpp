// The faulting thread's stack on POSIX: where it lies, whether a fault is its overflow, and its
// words read without faulting again. Runs in a fault handler: async-signal-safe calls only (open,
// read, write, close), no allocation, no locks, no stdio; text in fixed buffers.
#include "platform/posix_private.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace platform::posix {

namespace {

// The gap below a growing stack that Linux keeps free (256 pages): a fault there is the
// stack running into its limit.
constexpr std::uintptr_t kStackGuardGap = 256 * 4096;

std::uintptr_t parseHex(const char*& p, const char* end) {
  std::uintptr_t value = 0;
  for (; p < end; ++p) {
    const char c = *p;
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) break;
    value = value << 4 | static_cast<std::uintptr_t>(digit);
  }
  return value;
}

// One line of the memory map: "low-high perms ...", where "---" marks a mapping that cannot be
// touched at all.
struct Mapping {
  Range range;
  bool inaccessible = false;
};

Mapping parseMapping(const char* p, const char* end) {
  Mapping m;
  m.range.low = parseHex(p, end);
  if (p < end && *p == '-') ++p;
  m.range.high = parseHex(p, end);
  if (p < end && *p == ' ') ++p;
  m.inaccessible = end - p >= 3 && p[0] == '-' && p[1] == '-' && p[2] == '-';
  return m;
}

// The memory map, line by line. A fault handler may not allocate, nor use stdio (whose locks
// the faulting code may hold), so the lines are cut from a fixed buffer filled by plain read
// calls, which are async-signal-safe; nothing here keeps state beyond this object on the stack.
class MapsReader {
 public:
  explicit MapsReader(int fd) : fd_(fd) {}

  bool next(Mapping* mapping) {
    for (;;) {
      for (std::size_t i = scanned_; i < held_; ++i) {
        if (buffer_[i] != '\n') continue;
        *mapping = parseMapping(buffer_ + start_, buffer_ + i);
        start_ = scanned_ = i + 1;
        return true;
      }
      if (!refill()) return false;
    }
  }

 private:
  bool refill() {
    // A line longer than the buffer (a long file name) holds no range still needed.
    if (start_ == 0 && held_ == sizeof buffer_) start_ = held_;
    std::memmove(buffer_, buffer_ + start_, held_ - start_);
    held_ -= start_;
    start_ = 0;
    scanned_ = held_;
    for (;;) {
      const ssize_t count = read(fd_, buffer_ + held_, sizeof buffer_ - held_);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) return false;
      held_ += static_cast<std::size_t>(count);
      return true;
    }
  }

  int fd_;
  char buffer_[1024];
  std::size_t held_ = 0;
  std::size_t start_ = 0;
  std::size_t scanned_ = 0;
};

// The stack and its guard: the mapping that holds the stack pointer (or, when the pointer
// has already run past the stack, the lowest one above it), and an inaccessible mapping
// directly below it, which thread stacks and emulators put there. Read from the process's
// memory map when the fault arrives (open and read are safe here), so start-up pays nothing.
struct StackMappings {
  Range stack;
  Range guard;
};

StackMappings stackMappings(std::uintptr_t sp) {
  StackMappings found;
  const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return found;
  MapsReader maps(fd);
  Mapping previous;
  bool spInGuard = false;
  Mapping m;
  while (!found.stack && maps.next(&m)) {
    const Range& r = m.range;
    if (!r) continue;
    const bool adjacentToGuard = previous.inaccessible && previous.range.high == r.low;
    const Range guardBelow = adjacentToGuard ? previous.range : Range{};
    if (spInGuard) {
      if (adjacentToGuard) found = {r, previous.range};
      spInGuard = false;
    } else if (sp >= r.low && sp < r.high) {
      if (m.inaccessible) {
        spInGuard = true;
      } else {
        found = {r, guardBelow};
      }
    } else if (r.low > sp && r.low - sp <= kStackGuardGap && !m.inaccessible) {
      found = {r, guardBelow};
    }
    previous = m;
  }
  close(fd);
  return found;
}

}  // namespace

Range stackRange(std::uintptr_t sp) { return stackMappings(sp).stack; }

// A fault address in the stack's guard, or in the gap just below the stack, is the stack
// overflowing. Without a readable memory map, a fault close below the stack pointer
// counts as one.
bool isStackOverflow(std::uintptr_t address, std::uintptr_t sp, Range* stack) {
  if (sp == 0) return false;
  const StackMappings found = stackMappings(sp);
  *stack = found.stack;
  if (found.guard && address >= found.guard.low && address < found.guard.high) return true;
  if (found.stack) return address < found.stack.low && found.stack.low - address <= kStackGuardGap;
  return address <= sp + 4096 && sp - address <= 64 * 1024;
}

// One word of this process's memory, read by the kernel, which answers EFAULT for an address
// that cannot be read instead of faulting: the stack pointer of a fault may point anywhere,
// and the memory map that bounds the dump may be unreadable.
bool readWord(std::uintptr_t at, std::uintptr_t* value) {
#if defined(__linux__)
  iovec local{value, sizeof *value};
  iovec remote{reinterpret_cast<void*>(at), sizeof *value};
  const ssize_t n = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
  if (n == static_cast<ssize_t>(sizeof *value)) return true;
  if (n >= 0 || errno == EFAULT || errno == ESRCH) return false;
#endif
  // Where that request is refused as such (a filter of system calls), a pipe serves: a write
  // from the address copies it, or fails with EFAULT.
  static int probe[2] = {-1, -1};
  if (probe[0] < 0 && pipe(probe) != 0) {
    probe[0] = -1;
    return false;
  }
  if (write(probe[1], reinterpret_cast<const void*>(at), sizeof *value) !=
      static_cast<ssize_t>(sizeof *value))
    return false;
  return read(probe[0], value, sizeof *value) == static_cast<ssize_t>(sizeof *value);
}

}  // namespace platform::posix
