// Memory the record layer takes after start-up: from the C allocator, which answers a refusal
// with a null pointer. The C++ runtime's nothrow new is no such path: it calls the throwing new
// and catches, and when the runtime could not set up its emergency pool at start the throw
// itself cannot be made and the run aborts before any failure is reported.
#pragma once

#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

namespace recio {

struct FreeMemory {
  void operator()(void* p) const noexcept { std::free(p); }
};

template <class T>
struct DestroyAndFree {
  void operator()(T* p) const noexcept {
    p->~T();
    std::free(p);
  }
};

/// An object made by makeOnHeap.
template <class T>
using HeapPtr = std::unique_ptr<T, DestroyAndFree<T>>;

/// Characters taken by allocateChars.
using HeapChars = std::unique_ptr<char[], FreeMemory>;

/// A new T, or an empty pointer when memory refuses it. T's construction must not throw.
template <class T, class... Args>
HeapPtr<T> makeOnHeap(Args&&... args) {
  void* place = std::malloc(sizeof(T));
  if (place == nullptr) return HeapPtr<T>();
  static_assert(noexcept(T(std::forward<Args>(args)...)));
  return HeapPtr<T>(new (place) T(std::forward<Args>(args)...));
}

/// `count` characters, or an empty pointer when memory refuses them.
inline HeapChars allocateChars(std::size_t count) {
  return HeapChars(static_cast<char*>(std::malloc(count)));
}

}  // namespace recio
