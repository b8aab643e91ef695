// The handles on POSIX: the standard handles, and the byte reads and writes of every file, the
// console's and the program's own, with writes that fail rather than kill.
#include "platform/platform.h"
#include "platform/posix_private.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace platform {

namespace posix {

namespace {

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

}  // namespace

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

// Safe in a signal handler, unlike the first write's check, which registers a fork handler.
void ignoreWriteFailureSignalsInHandler() {
  writeSignalsChecked = 1;
  ignoreIfDefault(SIGPIPE);
  ignoreIfDefault(SIGXFSZ);
}

}  // namespace posix

using posix::interruptCount;
using posix::interruptHandlersInstalled;
using posix::toDescriptor;

Handle stdHandle(StdStream stream) {
  const int fd = stream == StdStream::Input ? 0 : stream == StdStream::Output ? 1 : 2;
  return fcntl(fd, F_GETFD) == -1 ? kInvalidHandle : fd;
}

bool isCharDevice(Handle handle) {
  struct stat info {};
  return fstat(toDescriptor(handle), &info) == 0 && S_ISCHR(info.st_mode);
}

IoResult readBytes(Handle handle, void* buffer, std::size_t size) {
  const int fd = toDescriptor(handle);
  // No descriptor (standard input closed at start): waiting on it would wait forever.
  if (fd < 0) return {0, Error{EBADF}};
  if (size > SSIZE_MAX) size = SSIZE_MAX;
  const bool interruptible = interruptHandlersInstalled != 0;
  const sig_atomic_t before = interruptCount;
  if (interruptible && !posix::waitReadable(fd)) return {0, Error{kInterrupted}};
  for (;;) {
    const ssize_t count = read(fd, buffer, size);
    if (count >= 0) return {static_cast<std::size_t>(count), {}};
    if (errno != EINTR) return {0, Error{errno}};
    // Only a keyboard interrupt cuts a read short; any other signal restarts it.
    if (interruptible && interruptCount != before) return {0, Error{kInterrupted}};
  }
}

IoResult writeBytes(Handle handle, const void* data, std::size_t size) {
  if (const ByteWrites* standIn = byteWriteStandIn) return standIn->write(handle, data, size);
  posix::ignoreWriteFailureSignals();
  const int fd = toDescriptor(handle);
  if (size > SSIZE_MAX) size = SSIZE_MAX;
  for (;;) {
    const ssize_t count = write(fd, data, size);
    if (count >= 0) return {static_cast<std::size_t>(count), {}};
    if (errno != EINTR) return {0, Error{errno}};
  }
}

}  // namespace platform
