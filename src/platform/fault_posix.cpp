// Processor faults on POSIX, and the last-resort report. Everything in this file that runs
// after a fault, the handler and all it calls, runs in signal context: async-signal-safe calls
// only, no allocation, no locks, no stdio; text is put together in fixed buffers.
#include "platform/platform.h"

#include "platform/fault_text.h"
#include "platform/posix_private.h"

#include <pthread.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace platform {

namespace {

using posix::Range;
using posix::toDescriptor;

// Where last-resort texts go: the standard error handle taken at start-up. Until the
// fault handling is installed, descriptor 2.
Handle lastResortHandle = 2;

void writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t count = write(fd, data, size);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    data += count;
    size -= static_cast<std::size_t>(count);
  }
}

void (*volatile faultCallback)(ProcessorFault) = nullptr;
void (*volatile settleCallback)() = nullptr;
volatile sig_atomic_t faultDepth = 0;
// The handler's own stack, so that a stack overflow can still be reported. Untouched
// until a fault arrives, so it costs no memory before.
alignas(16) char faultStack[64 * 1024];

void flush(FaultText& text, int fd) {
  if (fd >= 0) writeAll(fd, text.data(), text.size());
  text.clear();
}

struct MachineState {
  std::uintptr_t pc = 0;
  std::uintptr_t sp = 0;
};

MachineState machineState(const void* context) {
  MachineState state;
  [[maybe_unused]] const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__linux__) && defined(__x86_64__)
  state.pc = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
  state.sp = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
#elif defined(__linux__) && defined(__aarch64__)
  state.pc = uc->uc_mcontext.pc;
  state.sp = uc->uc_mcontext.sp;
#endif
  return state;
}

void addRegisters(FaultText& text, const void* context) {
  [[maybe_unused]] const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__linux__) && defined(__x86_64__)
  struct Named {
    const char* name;
    int index;
  };
  static constexpr Named kRegisters[] = {
      {"rax", REG_RAX}, {"rbx", REG_RBX}, {"rcx", REG_RCX}, {"rdx", REG_RDX}, {"rsi", REG_RSI},
      {"rdi", REG_RDI}, {"rbp", REG_RBP}, {"rsp", REG_RSP}, {"r8", REG_R8},   {"r9", REG_R9},
      {"r10", REG_R10}, {"r11", REG_R11}, {"r12", REG_R12}, {"r13", REG_R13}, {"r14", REG_R14},
      {"r15", REG_R15}, {"rip", REG_RIP}, {"efl", REG_EFL}};
  for (const Named& r : kRegisters)
    text.reg(r.name, static_cast<std::uint64_t>(uc->uc_mcontext.gregs[r.index]));
#elif defined(__linux__) && defined(__aarch64__)
  static constexpr const char* kNames[] = {"x0",  "x1",  "x2",  "x3",  "x4",  "x5",  "x6",  "x7",
                                           "x8",  "x9",  "x10", "x11", "x12", "x13", "x14", "x15",
                                           "x16", "x17", "x18", "x19", "x20", "x21", "x22", "x23",
                                           "x24", "x25", "x26", "x27", "x28", "x29", "x30"};
  for (int i = 0; i < 31; ++i) text.reg(kNames[i], uc->uc_mcontext.regs[i]);
  text.reg("sp", uc->uc_mcontext.sp);
  text.reg("pc", uc->uc_mcontext.pc);
  text.reg("pst", uc->uc_mcontext.pstate);
#else
  text.add("  (not known on this system)\n");
#endif
  text.endRegisters();
}

const char* faultName(int signal, int code, bool overflow) {
  if (overflow) return "stack overflow";
  switch (signal) {
    case SIGSEGV:
      return "memory access refused";
    case SIGBUS:
      return "bus error";
    case SIGILL:
      return code == ILL_PRVOPC || code == ILL_PRVREG ? "privileged instruction"
                                                      : "undefined instruction";
    case SIGFPE:
      return code == FPE_INTDIV || code == FPE_INTOVF ? "integer division by zero"
                                                      : "floating-point exception";
    default:
      return "unknown fault";
  }
}

// Which faults the program reports as CP-01 or KO-04; the rest go to the last resort. A
// fault signal sent by another process (si_code at most 0) counts as the fault it names.
bool reportable(int signal, int code, bool overflow, ProcessorFault* fault) {
  const bool sent = code <= 0;
  switch (signal) {
    case SIGSEGV:
    case SIGBUS:
      *fault = ProcessorFault::kRefused;
      return !overflow;
    case SIGILL:
      *fault = ProcessorFault::kRefused;
      return sent || !(code == ILL_PRVOPC || code == ILL_PRVREG);
    case SIGFPE:
      // x86-64 and AArch64 have no trap on integer overflow; the most negative integer
      // divided by -1 arrives as a division fault, the same line as on Windows.
      *fault = ProcessorFault::kIntegerDivide;
      return sent || code == FPE_INTDIV || code == FPE_INTOVF;
    default:
      return false;
  }
}

[[noreturn]] void lastResortReport(int signal, const siginfo_t* info, const void* context,
                                   bool overflow, Range stack, bool nested) {
  const int fd = toDescriptor(lastResortHandle);
  const MachineState state = machineState(context);
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  FaultText text;
  text.add(nested ? "processor fault while a fault was reported: " : "processor fault: ");
  text.add(faultName(signal, info->si_code, overflow));
  text.add(" at address ");
  text.address(address);
  text.add(", instruction at ");
  text.address(state.pc);
  text.add("\nregisters:\n");
  addRegisters(text, context);
  flush(text, fd);
  if (!stack) stack = posix::stackRange(state.sp);
  // The top of the stack, as far as it is mapped and readable.
  std::uintptr_t from = state.sp & ~static_cast<std::uintptr_t>(sizeof(std::uintptr_t) - 1);
  if (stack && from < stack.low) from = stack.low;  // overflowed: the pointer is in the gap
  std::uintptr_t to = from + 32 * sizeof(std::uintptr_t);
  if (stack && to > stack.high) to = stack.high;
  if (from != 0 && from < to) {
    text.add("stack from ");
    text.address(from);
    text.add(":\n");
    text.words(from, to, posix::readWord);
  }
  flush(text, fd);
  _exit(255);
}

// The interrupted code may have set the x86 alignment-check flag, which the handler inherits:
// every unaligned access of its own (the C library's copies make them) would fault again.
// Cleared in a function of its own, whose frame holds nothing the pushed flags could cover.
[[gnu::noinline]] void clearAlignmentCheck() {
#if defined(__x86_64__)
  __asm__ volatile("pushfq\n\tandq $~0x40000, (%%rsp)\n\tpopfq" : : : "memory", "cc");
#elif defined(__i386__)
  __asm__ volatile("pushfl\n\tandl $~0x40000, (%%esp)\n\tpopfl" : : : "memory", "cc");
#endif
}

// The file write that the fault interrupted is finished with every signal blocked, rather than
// made safe to interrupt: a second fault signal sent meanwhile waits and then finds the files in
// order, whichever way it ends the run, and a signal whose default ends the process (SIGTERM)
// cannot end it with a file half-repaired. The mask is put back afterwards, so the report and the
// close that follow can still be ended from outside, and a fault inside them reaches this handler.
// The repair touches only the interrupted stream; a real fault inside it would end the process
// by the system's default for that fault.
void settleFiles() {
  void (*settle)() = settleCallback;
  if (settle == nullptr) return;
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  settle();
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

[[gnu::noinline]] void handleProcessorFault(int signal, siginfo_t* info, void* context) {
  const sig_atomic_t depth = faultDepth + 1;
  faultDepth = depth;
  // A fault while the last-resort report itself was written: what it wrote stays.
  if (depth > 2) _exit(255);
  // A report writes; a write to a dead pipe or beyond the size limit must fail, not kill.
  posix::ignoreWriteFailureSignalsInHandler();
  // First, on every way out: the last-resort report ends the process without closing the files.
  settleFiles();
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  const MachineState state = machineState(context);
  Range stack;
  const bool overflow = (signal == SIGSEGV || signal == SIGBUS) && info->si_code > 0 &&
                        posix::isStackOverflow(address, state.sp, &stack);
  ProcessorFault fault{};
  if (depth == 1 && reportable(signal, info->si_code, overflow, &fault)) {
    if (auto callback = faultCallback) callback(fault);
  }
  lastResortReport(signal, info, context, overflow, stack, depth > 1);
}

// The handler's entry does nothing before the flag is cleared: not even the frame set-up of a
// function with locals, which a sanitizer's guard zones may make an unaligned access.
void onProcessorFault(int signal, siginfo_t* info, void* context) {
  clearAlignmentCheck();
  handleProcessorFault(signal, info, context);
}

}  // namespace

void showLastResortMessage(std::string_view text) {
  const int fd = toDescriptor(lastResortHandle);
  if (fd < 0) return;
  posix::ignoreWriteFailureSignals();
  writeAll(fd, text.data(), text.size());
  if (text.empty() || text.back() != '\n') writeAll(fd, "\n", 1);
}

void installFaultHandlers(Handle errorHandle, void (*onFault)(ProcessorFault), void (*settle)()) {
  lastResortHandle = errorHandle;
  faultCallback = onFault;
  settleCallback = settle;
  stack_t alternate{};
  alternate.ss_sp = faultStack;
  alternate.ss_size = sizeof faultStack;
  // Where the alternate stack is refused, the handlers are installed all the same and run on
  // the faulting code's own stack: every fault the program reports is still reported, and only
  // a stack overflow, which no input reaches, then ends the process by the system's default,
  // as it would without any handler. Nothing is said at start-up: a line on every run for a
  // fault that will most likely never come would be noise in the user's console.
  sigaltstack(&alternate, nullptr);
  struct sigaction action {};
  action.sa_sigaction = onProcessorFault;
  sigemptyset(&action.sa_mask);
  // SA_NODEFER: a fault inside the handler enters it again, where it finds the report
  // already under way and goes to the last resort, instead of the process being killed
  // by a blocked fault signal.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  sigset_t faults;
  sigemptyset(&faults);
  for (const int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) {
    sigaction(signal, &action, nullptr);
    sigaddset(&faults, signal);
  }
  // A processor fault whose signal is blocked (a launcher may leave them so) kills the process
  // outright, handler or not: the buffered records would be lost without a word.
  pthread_sigmask(SIG_UNBLOCK, &faults, nullptr);
}

}  // namespace platform
