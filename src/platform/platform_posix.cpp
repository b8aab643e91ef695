// The platform interface on POSIX systems.
#include "platform/platform.h"

#include "platform/fault_text.h"
#include "text/ascii.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <sys/select.h>
#endif

#include <cerrno>
#include <cfenv>
#include <climits>
#include <cstring>
#include <limits>

extern char** environ;

namespace platform {

namespace {

// Set in signal context: how many keyboard interrupts have arrived, and whom to tell.
volatile sig_atomic_t interruptCount = 0;
void (*volatile interruptCallback)() = nullptr;
bool (*volatile interruptPendingQuery)() = nullptr;
volatile sig_atomic_t interruptHandlersInstalled = 0;

int toDescriptor(Handle handle) {
  return handle >= 0 && handle <= INT_MAX ? static_cast<int>(handle) : -1;
}

// Whether this process has already made sure of the write-failure signals. A child
// made by fork starts over, since it may set the dispositions afresh.
volatile sig_atomic_t writeSignalsChecked = 0;

void forgetWriteSignalsCheck() { writeSignalsChecked = 0; }

void ignoreIfDefault(int signal) {
  struct sigaction current {};
  if (sigaction(signal, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
      current.sa_handler == SIG_DFL) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(signal, &ignore, nullptr);
  }
}

// A write to a pipe whose reader has gone, or beyond the file-size limit, must come
// back as a failed request (EPIPE, EFBIG) that the program reports, not end the
// process with the console bytes still unwritten. Checked at the first write rather
// than at start-up so that it holds whatever the caller did first, and only then:
// asking on every write would cost a system call per record. A handler someone
// installed on purpose is left alone.
void ignoreWriteFailureSignals() {
  if (writeSignalsChecked) return;
  static bool forkHandlerRegistered = false;
  if (!forkHandlerRegistered)
    forkHandlerRegistered = pthread_atfork(nullptr, nullptr, forgetWriteSignalsCheck) == 0;
  writeSignalsChecked = 1;
  ignoreIfDefault(SIGPIPE);
  ignoreIfDefault(SIGXFSZ);
}

void onKeyboardInterrupt(int) {
  const int savedErrno = errno;
  interruptCount = interruptCount + 1;
  if (auto callback = interruptCallback) callback();
  errno = savedErrno;
}

void interruptSignals(sigset_t* set) {
  sigemptyset(set);
  sigaddset(set, SIGINT);
  sigaddset(set, SIGQUIT);
}

// Waits until `fd` can be read or a keyboard interrupt arrives. The interrupt
// signals stay blocked from before the count is taken until the wait unblocks them
// atomically, so an interrupt that lands just before the wait still ends it instead
// of leaving the user to press Enter. Returns false when an interrupt ended the wait.
// ppoll takes any descriptor; where the C library has none, pselect serves, and a
// descriptor beyond its set is read without the wait.
bool waitReadable(int fd) {
#if defined(__APPLE__)
  if (fd >= FD_SETSIZE) return true;
#endif
  sigset_t interrupts;
  sigset_t previous;
  interruptSignals(&interrupts);
  if (pthread_sigmask(SIG_BLOCK, &interrupts, &previous) != 0) return true;
  const sig_atomic_t before = interruptCount;
  // With the signals blocked, an interrupt either came before this point, and the caller
  // knows it as pending, or comes during the wait and ends it.
  if (auto pending = interruptPendingQuery; pending && pending()) {
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return false;
  }
  bool readable = true;
  for (;;) {
#if defined(__APPLE__)
    fd_set readSet;
    FD_ZERO(&readSet);
    FD_SET(fd, &readSet);
    const int ready = pselect(fd + 1, &readSet, nullptr, nullptr, nullptr, &previous);
#else
    pollfd watched{fd, POLLIN, 0};
    const int ready = ppoll(&watched, 1, nullptr, &previous);
#endif
    if (ready >= 0 || errno != EINTR) break;  // a failure shows again in the read itself
    if (interruptCount != before) {
      readable = false;
      break;
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return readable;
}

// strerror_r comes in two shapes (XSI returns int, GNU returns the text); take either.
[[maybe_unused]] const char* strerrorResult(int result, const char* buffer) {
  return result == 0 ? buffer : "Unknown error";
}
[[maybe_unused]] const char* strerrorResult(const char* result, const char*) { return result; }

// Descriptors 0, 1 and 2 belong to standard input, output and error even when the
// process started with one of them closed: a file opened there would take what is
// meant for the console (a diagnostic written over the start of a reused file). Such
// a descriptor is moved above them; the freed slot stays closed, so the standard
// handle is still reported as a bad descriptor.
int aboveStandardDescriptors(int fd) {
  if (fd > STDERR_FILENO) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  const int code = errno;
  close(fd);
  errno = code;
  return moved;
}

// The value of an environment entry "NAME=value" whose name equals `name` with ASCII
// case ignored, or nullptr. Walks the entry only as far as the name can match, since
// most entries differ in their first character.
const char* matchEntry(const char* entry, std::string_view name) {
  for (const char c : name) {
    if (*entry == '\0' || text::lowerAscii(*entry) != text::lowerAscii(c)) return nullptr;
    ++entry;
  }
  return *entry == '=' ? entry + 1 : nullptr;
}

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

// Processor faults. Everything from here to the handler runs in fault context: no
// allocation, no locks, no stdio; text is put together in fixed buffers.
void (*volatile faultCallback)(ProcessorFault) = nullptr;
volatile sig_atomic_t faultDepth = 0;
// The handler's own stack, so that a stack overflow can still be reported. Untouched
// until a fault arrives, so it costs no memory before.
alignas(16) char faultStack[64 * 1024];

// The gap below a growing stack that Linux keeps free (256 pages): a fault there is the
// stack running into its limit.
constexpr std::uintptr_t kStackGuardGap = 256 * 4096;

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

struct Range {
  std::uintptr_t low = 0;
  std::uintptr_t high = 0;
  explicit operator bool() const { return high > low; }
};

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
  Range previous;
  bool previousInaccessible = false;
  bool spInGuard = false;
  char buffer[1024];
  std::size_t held = 0;
  while (!found.stack) {
    const ssize_t count = read(fd, buffer + held, sizeof buffer - held);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    held += static_cast<std::size_t>(count);
    std::size_t start = 0;
    for (std::size_t i = 0; i < held && !found.stack; ++i) {
      if (buffer[i] != '\n') continue;
      const char* p = buffer + start;
      const char* end = buffer + i;
      start = i + 1;
      Range r;
      r.low = parseHex(p, end);
      if (p < end && *p == '-') ++p;
      r.high = parseHex(p, end);
      if (p < end && *p == ' ') ++p;
      const bool inaccessible = end - p >= 3 && p[0] == '-' && p[1] == '-' && p[2] == '-';
      if (!r) continue;
      const bool adjacentToGuard = previousInaccessible && previous.high == r.low;
      if (spInGuard) {
        if (adjacentToGuard) found = {r, previous};
        spInGuard = false;
      } else if (sp >= r.low && sp < r.high) {
        if (inaccessible) {
          spInGuard = true;
        } else {
          found = {r, adjacentToGuard ? previous : Range{}};
        }
      } else if (r.low > sp && r.low - sp <= kStackGuardGap && !inaccessible) {
        found = {r, adjacentToGuard ? previous : Range{}};
      }
      previous = r;
      previousInaccessible = inaccessible;
    }
    // A line longer than the buffer (a long file name) holds no range still needed.
    if (start == 0 && held == sizeof buffer) start = held;
    std::memmove(buffer, buffer + start, held - start);
    held -= start;
  }
  close(fd);
  return found;
}

// A fault address in the stack's guard, or in the gap just below the stack, is the stack
// overflowing. Without a readable memory map, a fault close below the stack pointer
// counts as one.
bool isStackOverflow(std::uintptr_t address, const MachineState& state, Range* stack) {
  if (state.sp == 0) return false;
  const StackMappings found = stackMappings(state.sp);
  *stack = found.stack;
  if (found.guard && address >= found.guard.low && address < found.guard.high) return true;
  if (found.stack) return address < found.stack.low && found.stack.low - address <= kStackGuardGap;
  return address <= state.sp + 4096 && state.sp - address <= 64 * 1024;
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
  if (!stack) stack = stackMappings(state.sp).stack;
  // The top of the stack, as far as it is mapped and readable.
  std::uintptr_t from = state.sp & ~static_cast<std::uintptr_t>(sizeof(std::uintptr_t) - 1);
  if (stack && from < stack.low) from = stack.low;  // overflowed: the pointer is in the gap
  std::uintptr_t to = from + 32 * sizeof(std::uintptr_t);
  if (stack && to > stack.high) to = stack.high;
  if (from != 0 && from < to) {
    text.add("stack from ");
    text.address(from);
    text.add(":\n");
    text.words(from, to, readWord);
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

[[gnu::noinline]] void handleProcessorFault(int signal, siginfo_t* info, void* context) {
  const sig_atomic_t depth = faultDepth + 1;
  faultDepth = depth;
  // A fault while the last-resort report itself was written: what it wrote stays.
  if (depth > 2) _exit(255);
  // A report writes; a write to a dead pipe or beyond the size limit must fail, not kill.
  // Safe here, unlike the first write's check, which registers a fork handler.
  writeSignalsChecked = 1;
  ignoreIfDefault(SIGPIPE);
  ignoreIfDefault(SIGXFSZ);
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  const MachineState state = machineState(context);
  Range stack;
  const bool overflow = (signal == SIGSEGV || signal == SIGBUS) && info->si_code > 0 &&
                        isStackOverflow(address, state, &stack);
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

const int kInterrupted = EINTR;
const bool kTerminalEndsLinesWithLf = true;

std::string errorText(Error error) {
  char buffer[256];
  return std::string(errorText(error, buffer));
}

std::string_view errorText(Error error, std::span<char> buffer) {
  switch (error.code) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
      return "No such file or directory";
    case EACCES:
    case EPERM:
    case EBUSY:
      return "Permission denied";
    case EMFILE:
    case ENFILE:
      return "Too many open files";
    case EROFS:
      return "Read-only file system";
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:  // an exhausted quota is a full disk to the user
#endif
      return "No space left on device";
    default:
      break;
  }
  if (buffer.empty()) return {};
  buffer[0] = '\0';
  const char* text =
      strerrorResult(strerror_r(error.code, buffer.data(), buffer.size()), buffer.data());
  std::size_t length = 0;
  while (length + 1 < buffer.size() && text[length] != '\0') ++length;
  if (text != buffer.data()) std::memmove(buffer.data(), text, length);
  return {buffer.data(), length};
}

bool isBrokenPipe(Error error) { return error.code == EPIPE; }

Handle stdHandle(StdStream stream) {
  const int fd = stream == StdStream::Input ? 0 : stream == StdStream::Output ? 1 : 2;
  return fcntl(fd, F_GETFD) == -1 ? kInvalidHandle : fd;
}

bool isCharDevice(Handle handle) {
  struct stat info {};
  return fstat(toDescriptor(handle), &info) == 0 && S_ISCHR(info.st_mode);
}

bool isTerminal(Handle handle) { return isatty(toDescriptor(handle)) == 1; }

IoResult readBytes(Handle handle, void* buffer, std::size_t size) {
  const int fd = toDescriptor(handle);
  // No descriptor (standard input closed at start): waiting on it would wait forever.
  if (fd < 0) return {0, Error{EBADF}};
  if (size > SSIZE_MAX) size = SSIZE_MAX;
  const bool interruptible = interruptHandlersInstalled != 0;
  const sig_atomic_t before = interruptCount;
  if (interruptible && !waitReadable(fd)) return {0, Error{kInterrupted}};
  for (;;) {
    const ssize_t count = read(fd, buffer, size);
    if (count >= 0) return {static_cast<std::size_t>(count), {}};
    if (errno != EINTR) return {0, Error{errno}};
    // Only a keyboard interrupt cuts a read short; any other signal restarts it.
    if (interruptible && interruptCount != before) return {0, Error{kInterrupted}};
  }
}

IoResult writeBytes(Handle handle, const void* data, std::size_t size) {
  ignoreWriteFailureSignals();
  const int fd = toDescriptor(handle);
  if (size > SSIZE_MAX) size = SSIZE_MAX;
  for (;;) {
    const ssize_t count = write(fd, data, size);
    if (count >= 0) return {static_cast<std::size_t>(count), {}};
    if (errno != EINTR) return {0, Error{errno}};
  }
}

OpenResult openFile(const std::string& path, Access access) {
  // A read-only open of a FIFO waits for a writer, and one of a terminal line may wait for
  // its carrier; no signal mask can be swapped atomically around an open, so a Ctrl-C just
  // before it would be lost in that wait. Opened without waiting, the wait moves to the first
  // read, which an interrupt always ends. A read-write open of a FIFO never waits.
  const bool readOnly = access == Access::ReadOnly;
  const int flags = readOnly ? O_RDONLY | O_CLOEXEC | O_NONBLOCK : O_RDWR | O_CREAT | O_CLOEXEC;
  const bool interruptible = interruptHandlersInstalled != 0;
  const sig_atomic_t before = interruptCount;
  int fd;
  for (;;) {
    fd = open(path.c_str(), flags, 0666);
    if (fd != -1 || errno != EINTR) break;
    // Any other open that waits (a device) is ended by a keyboard interrupt as a read is.
    if (interruptible && interruptCount != before) return {kInvalidHandle, Error{kInterrupted}};
  }
  // A directory cannot be opened as a file: the access is refused. Kept apart from
  // EISDIR so that a read of a directory still says "Is a directory".
  if (fd == -1) return {kInvalidHandle, Error{errno == EISDIR ? EACCES : errno}};
  fd = aboveStandardDescriptors(fd);
  if (fd == -1) return {kInvalidHandle, Error{errno}};

  struct stat info {};
  if (fstat(fd, &info) != 0) {
    const int code = errno;
    close(fd);
    return {kInvalidHandle, Error{code}};
  }
  // A read-only open of a directory succeeds on POSIX; a directory is no file here.
  if (S_ISDIR(info.st_mode)) {
    close(fd);
    return {kInvalidHandle, Error{EACCES}};
  }
  if (readOnly) {
    const int current = fcntl(fd, F_GETFL);
    if (current == -1 || fcntl(fd, F_SETFL, current & ~O_NONBLOCK) == -1) {
      const int code = errno;
      close(fd);
      return {kInvalidHandle, Error{code}};
    }
  }
  // The exclusive lock stands in for a share mode that lets others read but not write.
  // Readers take no lock, so they are never refused. Where the file system cannot
  // lock at all, the file is used without one rather than refused.
  if (access == Access::ReadWrite && S_ISREG(info.st_mode) && flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int code = errno;
    if (code == EWOULDBLOCK || code == EINTR) {
      close(fd);
      return {kInvalidHandle, Error{EACCES}};
    }
    if (code != ENOLCK && code != EOPNOTSUPP && code != EINVAL) {
      close(fd);
      return {kInvalidHandle, Error{code}};
    }
  }
  return {fd, {}};
}

Error closeFile(Handle handle) {
  // On EINTR the descriptor is gone all the same; retrying could close another one.
  if (close(toDescriptor(handle)) != 0 && errno != EINTR) return Error{errno};
  return {};
}

Error truncateAt(Handle handle, std::uint64_t offset) {
  const int fd = toDescriptor(handle);
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return Error{EFBIG};
  const auto position = static_cast<off_t>(offset);
  // The cut does not depend on the position, so it is made even when the seek fails:
  // no old content may stay behind what was written.
  int result;
  do {
    result = ftruncate(fd, position);
  } while (result != 0 && errno == EINTR);
  const Error cutError = result == 0 ? Error{} : Error{errno};
  // A failed seek is reported before a failed cut, as when the seek came first.
  if (lseek(fd, position, SEEK_SET) == -1) return Error{errno};
  return cutError;
}

bool hasLostItsName(Handle handle) {
  struct stat info {};
  return fstat(toDescriptor(handle), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 0;
}

PathInfo inspectPath(const std::string& path) {
  PathInfo result;
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return result;
  result.exists = true;
  result.isCharDevice = S_ISCHR(info.st_mode);
  result.isDirectory = S_ISDIR(info.st_mode);
  // The open is checked against the effective ids, so the test is too. A read-only
  // file system counts as writable here so that the open itself fails and names the
  // real cause ("Read-only file system") instead of the file seeming read-only.
  result.writable = faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 || errno == EROFS;
  return result;
}

std::optional<std::string> absolutePath(const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::string result;
  if (path.front() == '/') {
    result = path;
  } else {
    char directory[PATH_MAX];
    if (getcwd(directory, sizeof directory) == nullptr) return std::nullopt;
    result = directory;
    if (result.empty() || result.back() != '/') result += '/';
    result += path;
  }
  // PATH_MAX counts the terminating null.
  if (result.size() >= PATH_MAX) return std::nullopt;
  return result;
}

std::optional<std::string> findEnvironment(std::string_view name) {
  // A nameless entry ("=value") matches no name, the empty one included.
  if (name.empty() || name.find('=') != std::string_view::npos) return std::nullopt;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (const char* value = matchEntry(*entry, name)) return std::string(value);
  }
  return std::nullopt;
}

void installInterruptHandlers(void (*onInterrupt)(), bool (*isPending)()) {
  interruptCallback = onInterrupt;
  interruptPendingQuery = isPending;
  struct sigaction action {};
  action.sa_handler = onKeyboardInterrupt;
  // No SA_RESTART: a read waiting at a prompt must come back with EINTR, so the
  // statement can end without the user pressing Enter. Blocking both signals while
  // one is handled keeps the callback from running inside itself.
  interruptSignals(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGQUIT, &action, nullptr);  // Ctrl-\ stands in for Ctrl-Break
  // A launcher may start the program with the interrupts blocked, as it may start it with them
  // ignored; either way the handlers are put in place and the signals let through, so Ctrl-C
  // ends the run with its line, as it does when typed at any other start. A user at the
  // keyboard asks for the end, and a blocked Ctrl-C would be swallowed without a word while
  // the run went on to report success.
  sigset_t interrupts;
  interruptSignals(&interrupts);
  pthread_sigmask(SIG_UNBLOCK, &interrupts, nullptr);
  interruptHandlersInstalled = 1;
}

void setFloatingPointEnvironment() {
#if defined(__i386__)
  // The x87 unit computes doubles here: 53-bit precision, round to nearest, all masked.
  const unsigned short controlWord = 0x127F;
  __asm__ volatile("fldcw %0" : : "m"(controlWord));
#endif
  std::fesetround(FE_TONEAREST);
#if defined(__GLIBC__)
  fedisableexcept(FE_ALL_EXCEPT);
#endif
}

void showLastResortMessage(std::string_view text) {
  const int fd = toDescriptor(lastResortHandle);
  if (fd < 0) return;
  ignoreWriteFailureSignals();
  writeAll(fd, text.data(), text.size());
  if (text.empty() || text.back() != '\n') writeAll(fd, "\n", 1);
}

void installFaultHandlers(Handle errorHandle, void (*onFault)(ProcessorFault)) {
  lastResortHandle = errorHandle;
  faultCallback = onFault;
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

void useBinaryStandardStreams() {}

[[noreturn]] void exitProcess(int status) { _exit(status); }

}  // namespace platform

namespace platform {

std::optional<std::vector<std::string>> commandLineArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

OpenResult createFile(const std::string& path) {
  // Write-only, unlike openFile's read-write: a named pipe opened for both directions would
  // take the text into its buffer with no reader yet, and lose it when closed.
  int fd;
  do {
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  } while (fd == -1 && errno == EINTR);
  if (fd == -1) return {kInvalidHandle, Error{errno == EISDIR ? EACCES : errno}};
  fd = aboveStandardDescriptors(fd);
  if (fd == -1) return {kInvalidHandle, Error{errno}};
  struct stat info {};
  Error error;
  if (fstat(fd, &info) != 0) {
    error = Error{errno};
  } else if (S_ISREG(info.st_mode)) {
    // The same exclusive hold as openFile's, so a program writing the file meanwhile is
    // refused rather than interleaved; the file is emptied only once it is held.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno != ENOLCK && errno != EOPNOTSUPP &&
        errno != EINVAL)
      error = Error{errno == EWOULDBLOCK || errno == EINTR ? EACCES : errno};
    else
      error = truncateAt(fd, 0);
  }
  if (error) {
    close(fd);
    return {kInvalidHandle, error};
  }
  return {fd, {}};
}

}  // namespace platform
