// What the POSIX platform files share: descriptors, the keyboard-interrupt count, and the
// write-failure signals. Included by the *_posix.cpp files (and their tests) only.
#pragma once

#include "platform/platform.h"

#include <climits>
#include <csignal>
#include <cstdint>

namespace platform::posix {

inline int toDescriptor(Handle handle) {
  return handle >= 0 && handle <= INT_MAX ? static_cast<int>(handle) : -1;
}

// Set in signal context (console_posix.cpp): how many keyboard interrupts have arrived, and
// whether the handlers are in place, so that a read or an open that waits can be cut short.
extern volatile sig_atomic_t interruptCount;
extern volatile sig_atomic_t interruptHandlersInstalled;

// Waits until `fd` can be read or a keyboard interrupt arrives (console_posix.cpp), for the
// handles' reads; false when an interrupt ended the wait.
bool waitReadable(int fd);

// Makes a write to a dead pipe or beyond the file-size limit fail instead of ending the process
// (handles_posix.cpp). The first form runs once per process, before the first write; the second
// is the async-signal-safe form for the fault handler, which may write before any other write
// was made.
void ignoreWriteFailureSignals();
void ignoreWriteFailureSignalsInHandler();

}  // namespace platform::posix

// The faulting thread's stack, for the fault handler (fault_stack_posix.cpp). Everything here
// runs in fault context and keeps to async-signal-safe calls.
namespace platform::posix {

struct Range {
  std::uintptr_t low = 0;
  std::uintptr_t high = 0;
  explicit operator bool() const { return high > low; }
};

/// The stack's mapping: the one that holds `sp`, or, when the pointer has run past the stack,
/// the one above it; nothing when the memory map cannot be read.
Range stackRange(std::uintptr_t sp);

/// True when a fault at `address`, with the stack pointer at `sp`, is the stack overflowing;
/// `stack` receives the stack's mapping where it was found.
bool isStackOverflow(std::uintptr_t address, std::uintptr_t sp, Range* stack);

/// One word of this process's memory, or false where it cannot be read, without faulting.
bool readWord(std::uintptr_t at, std::uintptr_t* value);

}  // namespace platform::posix
