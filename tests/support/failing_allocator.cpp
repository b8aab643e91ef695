// Linked into a test build of the programs (never preloaded: a static program ignores a
// preloaded library): every allocation from the n-th on fails, n taken from the
// environment variable MORVA_FAIL_ALLOCATION_FROM (unset: none fails). Memory comes from a
// fixed arena, so the replacement leans on nothing of the C library's own allocator, in a
// static link as in a dynamic one. It replaces malloc and its companions, which the C
// library's own requests reach too, and the C++ operators new and delete.
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

alignas(std::max_align_t) char arena[32 << 20];
std::size_t used = 0;
unsigned long counted = 0;
unsigned long failFrom = 0;  // 0 until the environment has been read

constexpr std::size_t kHeader = alignof(std::max_align_t);

bool refused() {
  if (failFrom == 0) {
    const char* value = std::getenv("MORVA_FAIL_ALLOCATION_FROM");
    failFrom = value != nullptr ? std::strtoul(value, nullptr, 10) : 0;
    if (failFrom == 0) failFrom = ~0ul;
  }
  return ++counted >= failFrom;
}

void* take(std::size_t size) {
  if (refused()) {
    errno = ENOMEM;
    return nullptr;
  }
  const std::size_t rounded = (size + kHeader - 1) / kHeader * kHeader;
  if (rounded < size || sizeof arena - used < kHeader + rounded) {
    errno = ENOMEM;
    return nullptr;
  }
  char* block = arena + used;
  used += kHeader + rounded;
  std::memcpy(block, &size, sizeof size);
  return block + kHeader;
}

std::size_t sizeOf(void* p) {
  std::size_t size;
  std::memcpy(&size, static_cast<char*>(p) - kHeader, sizeof size);
  return size;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) { return take(size); }

void free(void*) {}  // the arena is not reused: a run makes a few dozen requests

void* calloc(std::size_t count, std::size_t size) {
  if (size != 0 && count > static_cast<std::size_t>(-1) / size) {
    errno = ENOMEM;
    return nullptr;
  }
  void* p = take(count * size);
  if (p != nullptr) std::memset(p, 0, count * size);
  return p;
}

void* realloc(void* old, std::size_t size) {
  void* p = take(size);
  if (p != nullptr && old != nullptr) {
    const std::size_t before = sizeOf(old);
    std::memcpy(p, old, before < size ? before : size);
  }
  return p;
}

}  // extern "C"

void* operator new(std::size_t size) {
  if (void* p = take(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return take(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return take(size); }
void operator delete(void*) noexcept {}
void operator delete[](void*) noexcept {}
void operator delete(void*, std::size_t) noexcept {}
void operator delete[](void*, std::size_t) noexcept {}
