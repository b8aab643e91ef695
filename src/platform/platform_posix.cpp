// The platform interface on POSIX systems.
#include "platform/platform.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <unistd.h>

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
  if (!forkHandlerRegistered) forkHandlerRegistered = pthread_atfork(nullptr, nullptr, forgetWriteSignalsCheck) == 0;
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
// signals stay blocked from before the count is taken until pselect unblocks them
// atomically, so an interrupt that lands just before the wait still ends it instead
// of leaving the user to press Enter. Returns false when an interrupt ended the wait.
bool waitReadable(int fd) {
  if (fd >= FD_SETSIZE) return true;
  sigset_t interrupts;
  sigset_t previous;
  interruptSignals(&interrupts);
  if (pthread_sigmask(SIG_BLOCK, &interrupts, &previous) != 0) return true;
  const sig_atomic_t before = interruptCount;
  // With the signals blocked, an interrupt either came before this point, and the caller
  // knows it as pending, or comes during pselect and ends it.
  if (auto pending = interruptPendingQuery; pending && pending()) {
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return false;
  }
  bool readable = true;
  for (;;) {
    fd_set readSet;
    FD_ZERO(&readSet);
    FD_SET(fd, &readSet);
    const int ready = pselect(fd + 1, &readSet, nullptr, nullptr, nullptr, &previous);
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
[[maybe_unused]] std::string strerrorResult(int result, const char* buffer) {
  return result == 0 ? std::string(buffer) : std::string("Unknown error");
}
[[maybe_unused]] std::string strerrorResult(const char* result, const char*) {
  return std::string(result);
}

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

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The value of an environment entry "NAME=value" whose name equals `name` with ASCII
// case ignored, or nullptr. Walks the entry only as far as the name can match, since
// most entries differ in their first character.
const char* matchEntry(const char* entry, std::string_view name) {
  for (const char c : name) {
    if (*entry == '\0' || lowerAscii(*entry) != lowerAscii(c)) return nullptr;
    ++entry;
  }
  return *entry == '=' ? entry + 1 : nullptr;
}

}  // namespace

const int kInterrupted = EINTR;
const bool kTerminalEndsLinesWithLf = true;

std::string errorText(Error error) {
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
  char buffer[256] = {};
  return strerrorResult(strerror_r(error.code, buffer, sizeof buffer), buffer);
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
  const int flags = access == Access::ReadWrite ? O_RDWR | O_CREAT | O_CLOEXEC : O_RDONLY | O_CLOEXEC;
  int fd;
  do {
    fd = open(path.c_str(), flags, 0666);
  } while (fd == -1 && errno == EINTR);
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
  ignoreWriteFailureSignals();
  std::string message(text);
  if (message.empty() || message.back() != '\n') message += '\n';
  const char* data = message.data();
  std::size_t left = message.size();
  while (left > 0) {
    const ssize_t count = write(2, data, left);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    data += count;
    left -= static_cast<std::size_t>(count);
  }
}

[[noreturn]] void exitProcess(int status) { _exit(status); }

}  // namespace platform
