// The fault handler's view of the stack: the mapping found from the memory map, the overflow
// test against it and its guard, and words read without faulting.
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include <gtest/gtest.h>

#include "platform/posix_private.h"

namespace {

using platform::posix::Range;

// The frame, not a local's address: a sanitizer may keep locals on a stack of its own.
std::uintptr_t stackPointer() {
  return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

// The gap below a growing stack that the kernel keeps free.
constexpr std::uintptr_t kGuardGap = 256 * 4096;

TEST(FaultStack, MainStackIsFoundAndItsGapBelowIsAnOverflow) {
  const std::uintptr_t sp = stackPointer();
  const Range stack = platform::posix::stackRange(sp);
  ASSERT_TRUE(stack);
  EXPECT_LE(stack.low, sp);
  EXPECT_LT(sp, stack.high);
  const struct Case {
    std::uintptr_t address;
    bool overflow;
  } cases[] = {
      {sp, false},                         // inside the stack
      {stack.low - 8, true},               // just below it
      {stack.low - kGuardGap, true},       // the far end of the gap
      {stack.low - kGuardGap - 8, false},  // beyond the gap: a wild address
      {stack.high + 4096, false},          // above the stack
  };
  for (const Case& c : cases) {
    Range found;
    EXPECT_EQ(platform::posix::isStackOverflow(c.address, sp, &found), c.overflow)
        << std::hex << c.address - stack.low;
    EXPECT_EQ(found.low, stack.low);
    EXPECT_EQ(found.high, stack.high);
  }
  Range fromGap;
  EXPECT_TRUE(platform::posix::isStackOverflow(stack.low - 64, stack.low - 32, &fromGap))
      << "a stack pointer already in the gap";
  EXPECT_EQ(fromGap.low, stack.low);
  Range unused;
  EXPECT_FALSE(platform::posix::isStackOverflow(stack.low - 8, 0, &unused)) << "no pointer";
}

// A thread's stack has an inaccessible guard mapping directly below it, here larger than the
// gap: a fault anywhere in it is the overflow, and a stack pointer that has run into it still
// leads to the stack above.
constexpr std::size_t kThreadGuard = 4 * kGuardGap;

struct ThreadFindings {
  Range stack;
  std::uintptr_t sp = 0;
  bool deepInGuard = false;
  bool pointerInGuard = false;
  Range foundFromGuard;
  bool belowGuard = true;
};

void* checkThreadStack(void* out) {
  auto& findings = *static_cast<ThreadFindings*>(out);
  findings.sp = stackPointer();
  findings.stack = platform::posix::stackRange(findings.sp);
  if (!findings.stack) return nullptr;
  const std::uintptr_t low = findings.stack.low;
  Range found;
  findings.deepInGuard =
      platform::posix::isStackOverflow(low - kThreadGuard + 64, findings.sp, &found);
  findings.pointerInGuard =
      platform::posix::isStackOverflow(low - 64, low - 32, &findings.foundFromGuard);
  findings.belowGuard =
      platform::posix::isStackOverflow(low - kThreadGuard - 64, findings.sp, &found);
  return nullptr;
}

TEST(FaultStack, ThreadStackGuardIsAnOverflow) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 256 * 1024);
  pthread_attr_setguardsize(&attributes, kThreadGuard);
  ThreadFindings findings;
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attributes, checkThreadStack, &findings), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  ASSERT_TRUE(findings.stack);
  EXPECT_LE(findings.stack.low, findings.sp);
  EXPECT_LT(findings.sp, findings.stack.high);
  EXPECT_TRUE(findings.deepInGuard) << "the guard's far end, beyond the gap";
  EXPECT_TRUE(findings.pointerInGuard) << "the stack pointer inside the guard";
  EXPECT_EQ(findings.foundFromGuard.low, findings.stack.low);
  EXPECT_EQ(findings.foundFromGuard.high, findings.stack.high);
  EXPECT_FALSE(findings.belowGuard) << "below the guard and beyond the gap";
}

TEST(FaultStack, WordsAreReadWithoutFaulting) {
  const std::uintptr_t word = 0x0123456789abcdefu & UINTPTR_MAX;
  std::uintptr_t value = 0;
  EXPECT_TRUE(platform::posix::readWord(reinterpret_cast<std::uintptr_t>(&word), &value));
  EXPECT_EQ(value, word);
  const long page = sysconf(_SC_PAGESIZE);
  void* closed =
      mmap(nullptr, static_cast<std::size_t>(page), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(closed, MAP_FAILED);
  EXPECT_FALSE(platform::posix::readWord(reinterpret_cast<std::uintptr_t>(closed), &value));
  EXPECT_FALSE(platform::posix::readWord(0, &value));
  munmap(closed, static_cast<std::size_t>(page));
}

}  // namespace
