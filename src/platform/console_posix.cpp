// The console on POSIX: whether a handle is a terminal, the wait for input that a keyboard
// interrupt cuts short, and the interrupt handlers themselves.
#include "platform/platform.h"
#include "platform/posix_private.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <sys/select.h>
#endif

#include <cerrno>

namespace platform {

namespace posix {

volatile sig_atomic_t interruptCount = 0;
volatile sig_atomic_t interruptHandlersInstalled = 0;

namespace {

// Set in signal context with the count: whom to tell, and whom to ask whether an interrupt
// is still waiting to be reported.
void (*volatile interruptCallback)() = nullptr;
bool (*volatile interruptPendingQuery)() = nullptr;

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

}  // namespace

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

}  // namespace posix

using posix::interruptHandlersInstalled;
using posix::toDescriptor;

const int kInterrupted = EINTR;
const bool kTerminalEndsLinesWithLf = true;

bool isTerminal(Handle handle) { return isatty(toDescriptor(handle)) == 1; }

void installInterruptHandlers(void (*onInterrupt)(), bool (*isPending)()) {
  posix::interruptCallback = onInterrupt;
  posix::interruptPendingQuery = isPending;
  struct sigaction action {};
  action.sa_handler = posix::onKeyboardInterrupt;
  // No SA_RESTART: a read waiting at a prompt must come back with EINTR, so the
  // statement can end without the user pressing Enter. Blocking both signals while
  // one is handled keeps the callback from running inside itself.
  posix::interruptSignals(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGQUIT, &action, nullptr);  // Ctrl-\ stands in for Ctrl-Break
  // A launcher may start the program with the interrupts blocked, as it may start it with them
  // ignored; either way the handlers are put in place and the signals let through, so Ctrl-C
  // ends the run with its line, as it does when typed at any other start. A user at the
  // keyboard asks for the end, and a blocked Ctrl-C would be swallowed without a word while
  // the run went on to report success.
  sigset_t interrupts;
  posix::interruptSignals(&interrupts);
  pthread_sigmask(SIG_UNBLOCK, &interrupts, nullptr);
  interruptHandlersInstalled = 1;
}

}  // namespace platform
