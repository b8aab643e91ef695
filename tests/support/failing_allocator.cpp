// Linked into a test build of the programs (never preloaded: a static program ignores a
// preloaded library): every allocation from the n-th on fails, n taken from the
// environment variable MORVA_FAIL_ALLOCATION_FROM (unset: none fails). Memory comes from a
// fixed arena, so the replacement leans on nothing of the C library's own allocator, in a
// static link as in a dynamic one. It replaces malloc and its companions, which the C
// library's own requests reach too, and the throwing operator new, which behaves as the
// C++ runtime's own: it asks the new-handler and throws bad_alloc when there is none.
// Everything else of the runtime stays: its nothrow and array forms call this new, and its
// delete calls free, so a refusal takes the paths it takes in the shipped programs.
#include <cerrno>
#include <cstddef>
#include <cstdint>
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

void* take(std::size_t size, std::size_t alignment = kHeader) {
  if (refused()) {
    errno = ENOMEM;
    return nullptr;
  }
  // The block starts where its address, after the header, meets the alignment.
  std::size_t start = used;
  while ((reinterpret_cast<std::uintptr_t>(arena + start + kHeader) & (alignment - 1)) != 0)
    start += kHeader;
  const std::size_t rounded = (size + kHeader - 1) / kHeader * kHeader;
  if (rounded < size || alignment == 0 || (alignment & (alignment - 1)) != 0 ||
      sizeof arena - start < kHeader + rounded) {
    errno = ENOMEM;
    return nullptr;
  }
  char* block = arena + start;
  used = start + kHeader + rounded;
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

// A static link takes the C library's allocator in whole as soon as one of its functions is
// needed, so the aligned forms are replaced too.
void* aligned_alloc(std::size_t alignment, std::size_t size) { return take(size, alignment); }

void* memalign(std::size_t alignment, std::size_t size) { return take(size, alignment); }

int posix_memalign(void** result, std::size_t alignment, std::size_t size) {
  void* p = take(size, alignment < kHeader ? kHeader : alignment);
  if (p == nullptr) return ENOMEM;
  *result = p;
  return 0;
}

}  // extern "C"

void* operator new(std::size_t size) {
  if (size == 0) size = 1;
  for (;;) {
    if (void* p = take(size)) return p;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}
