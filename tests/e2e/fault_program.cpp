// A test program, not a product: runs under the record layer like morvas, puts one record
// on disk and one in the file's buffer, writes a line to the console, then provokes the
// processor fault named by its argument. The fault tests check the line, the exit status
// and what reached the file.
#include <climits>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(_WIN32)
#include <float.h>
#else
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cfenv>
#endif

#include "recio/console.h"
#include "recio/layout.h"
#include "recio/open_unit.h"
#include "recio/program.h"
#include "recio/unit.h"
#include "recio/write.h"

namespace {

std::string_view faultName;
volatile int seven = 7;
volatile int zero = 0;
volatile int minusOne = -1;
volatile double zeroReal = 0.0;
volatile std::uintptr_t nowhere = 0;
volatile unsigned long depthLeft = ~0ul;

[[gnu::noinline]] unsigned long recurse(volatile char* below) {
  volatile char frame[512];
  frame[0] = below != nullptr ? static_cast<char>(below[0] + 1) : 0;
  if (depthLeft == 0) return 0;
  depthLeft = depthLeft - 1;
  return recurse(frame) + static_cast<unsigned char>(frame[1]);
}

void undefinedInstruction() {
#if defined(__x86_64__) || defined(__i386__)
  __asm__ volatile("ud2");
#elif defined(__aarch64__)
  __asm__ volatile(".inst 0x00000000");  // permanently undefined
#else
  __builtin_trap();
#endif
}

void floatingPointTrap() {
#if defined(_WIN32)
  unsigned int current = 0;
  _controlfp_s(&current, _MCW_EM & ~_EM_ZERODIVIDE, _MCW_EM);
#elif defined(__GLIBC__)
  feenableexcept(FE_DIVBYZERO);
#endif
  volatile double result = 1.0 / zeroReal;
  (void)result;
}

#if !defined(_WIN32)
// A write 65,500 bytes below the stack pointer, on a thread's stack with nothing but an
// inaccessible region below it, while no descriptor is left for the fault handler to read
// the memory map with: the nearness to the stack pointer is all it has to go on.
void* writeBelowStackPointer(void*) {
  volatile char here = 0;
  *reinterpret_cast<volatile char*>(reinterpret_cast<std::uintptr_t>(&here) - 65500) = 1;
  return nullptr;
}

void belowStackPointerWithoutMap() {
  constexpr std::size_t kInaccessible = 256 * 1024;
  constexpr std::size_t kStack = 32 * 1024;
  auto* low = static_cast<char*>(mmap(nullptr, kInaccessible + kStack, PROT_NONE,
                                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
  if (low == MAP_FAILED || mprotect(low + kInaccessible, kStack, PROT_READ | PROT_WRITE) != 0)
    return;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstack(&attributes, low + kInaccessible, kStack);
  const rlimit few{32, 32};
  setrlimit(RLIMIT_NOFILE, &few);
  while (open("/dev/null", O_RDONLY) >= 0) {
  }
  pthread_t thread;
  if (pthread_create(&thread, &attributes, writeBelowStackPointer, nullptr) == 0)
    pthread_join(thread, nullptr);
}
#endif

void provoke() {
  if (faultName == "null-write") {
    *reinterpret_cast<volatile int*>(nowhere) = 1;
  } else if (faultName == "undefined-instruction") {
    undefinedInstruction();
  } else if (faultName == "divide-by-zero") {
    volatile int result = seven / zero;
    (void)result;
  } else if (faultName == "divide-overflow") {
    volatile int result = INT_MIN / minusOne;
    (void)result;
  } else if (faultName == "stack-overflow") {
    recurse(nullptr);
  } else if (faultName == "floating-point-trap") {
    floatingPointTrap();
  } else if (faultName == "alignment-check") {
    // Alignment checking on, as a program may set it, then a refused access.
#if defined(__x86_64__)
    __asm__ volatile("pushfq\n\torq $0x40000, (%%rsp)\n\tpopfq" : : : "memory", "cc");
#endif
    *reinterpret_cast<volatile int*>(nowhere) = 1;
  } else if (faultName == "wild-stack-pointer") {
    // The stack pointer somewhere nothing is mapped: the report cannot dump the stack.
#if defined(__x86_64__)
    __asm__ volatile("mov $0x1000, %%rsp\n\tpush %%rax" : : : "memory");
#elif defined(__aarch64__)
    __asm__ volatile("mov x9, #0x1000\n\tmov sp, x9\n\tstr x0, [sp, #-16]!" : : : "x9", "memory");
#endif
#if !defined(_WIN32)
  } else if (faultName == "below-stack-pointer-without-map") {
    belowStackPointerWithoutMap();
#endif
  } else if (faultName == "fault-while-reporting") {
    // The unit list leads nowhere after the console output unit: the close that follows
    // the report of the refused access faults in its turn.
    recio::Unit& console = recio::consoleOutputUnit();
    (void)console.next.release();
    console.next.reset(reinterpret_cast<recio::Unit*>(16));
    *reinterpret_cast<volatile int*>(nowhere) = 1;
  }
}

constexpr recio::FormatItem kFirst[] = {recio::literal("first record")};
constexpr recio::FormatItem kSecond[] = {recio::literal("second record")};
constexpr recio::FormatItem kConsoleLine[] = {recio::literal("before the fault")};

void program() {
  recio::openUnit(7, "fault.out", "sequential", "unknown", "formatted");
  recio::writeFormatted(7, kFirst);   // reaches the disk at once: the first record is cut after
  recio::writeFormatted(7, kSecond);  // stays in the buffer until the unit is closed
  recio::writeFormatted(kConsoleLine);
  provoke();
  recio::endProgram();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) faultName = argv[1];
  recio::runProgram(program);
}
