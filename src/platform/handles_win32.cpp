// The handles on Windows: the standard handles, and the byte reads and writes of every file, the
// console's and the program's own, with reads that Ctrl-C cuts short and writes that show UTF-8
// on a console.
#include "platform/platform.h"
#include "platform/win32_private.h"

#include <algorithm>
#include <atomic>
#include <climits>

namespace platform {

using win32::awaitInterruptHandler;
using win32::fromNative;
using win32::interruptPendingQuery;
using win32::interruptsHandled;
using win32::isAscii;
using win32::lastError;
using win32::readInProgress;
using win32::toNative;
using win32::writeToConsole;

Handle stdHandle(StdStream stream) {
  DWORD which = STD_INPUT_HANDLE;
  if (stream == StdStream::Output) which = STD_OUTPUT_HANDLE;
  if (stream == StdStream::Error) which = STD_ERROR_HANDLE;
  HANDLE handle = GetStdHandle(which);
  // A process can start with a standard handle value that names nothing (its parent
  // closed it, or never let it be inherited). Windows may give that same value to a file
  // opened later, so such a value is taken as no handle at all: console output and
  // diagnostics must never land in the program's own files.
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE &&
      GetFileType(handle) == FILE_TYPE_UNKNOWN && GetLastError() == ERROR_INVALID_HANDLE) {
    return kInvalidHandle;
  }
  return fromNative(handle);
}

bool isCharDevice(Handle handle) {
  if (handle == kInvalidHandle) return false;
  return GetFileType(toNative(handle)) == FILE_TYPE_CHAR;
}

IoResult readBytes(Handle handle, void* buffer, std::size_t size) {
  // No handle (standard input absent at start); -1 would reach the system as the process itself.
  if (handle == kInvalidHandle) return IoResult{0, Error{ERROR_INVALID_HANDLE}};
  DWORD request = static_cast<DWORD>(std::min<std::size_t>(size, UINT_MAX));
  DWORD count = 0;
  unsigned interruptsBefore = interruptsHandled.load();
  bool (*pending)() = interruptPendingQuery.load();
  // Marked before the pending flag is read: see cancelPendingRead.
  readInProgress.store(true);
  // An interrupt already waiting to be reported ends the read before it waits.
  if (pending && pending()) {
    readInProgress.store(false);
    return IoResult{0, Error{kInterrupted}};
  }
  BOOL done = ReadFile(toNative(handle), buffer, request, &count, nullptr);
  Error error = done ? Error{} : lastError();
  // A pipe its creator set to non-blocking mode answers a read with ERROR_NO_DATA while it is
  // empty. That is no end of input: the writer may still be there. Only the pipe itself can
  // tell, and it has no wait of its own in that mode, so it is asked again after a pause until
  // data comes, the writer goes (the peek then fails as broken) or an interrupt is pending.
  while (!done && error.code == ERROR_NO_DATA && !(pending && pending())) {
    DWORD available = 0;
    if (!PeekNamedPipe(toNative(handle), nullptr, 0, nullptr, &available, nullptr)) {
      error = lastError();
      break;
    }
    if (available == 0) Sleep(10);
    done = ReadFile(toNative(handle), buffer, request, &count, nullptr);
    error = done ? Error{} : lastError();
  }
  readInProgress.store(false);
  // Whatever the read brought, an interrupt that came while it waited is reported now: data that
  // arrived just after Ctrl-C must not carry the dialogue on.
  if (pending && pending()) return IoResult{0, Error{kInterrupted}};
  if (!done) {
    if (error.code == kInterrupted) awaitInterruptHandler(interruptsBefore);
    return IoResult{count, error};
  }
  // An empty console read is either Ctrl-C or the end of input; only the handler can tell.
  if (count == 0 && request != 0 && isTerminal(handle)) {
    awaitInterruptHandler(interruptsBefore);
    if (interruptsHandled.load() != interruptsBefore) return IoResult{0, Error{kInterrupted}};
  }
  return IoResult{count, Error{}};
}

IoResult writeBytes(Handle handle, const void* data, std::size_t size) {
  if (const ByteWrites* standIn = byteWriteStandIn) return standIn->write(handle, data, size);
  if (handle == kInvalidHandle) return IoResult{0, Error{ERROR_INVALID_HANDLE}};
  DWORD request = static_cast<DWORD>(std::min<std::size_t>(size, UINT_MAX));
  DWORD count = 0;
  DWORD mode = 0;
  if (!isAscii(data, size) && GetConsoleMode(toNative(handle), &mode)) {
    if (!writeToConsole(toNative(handle), data, size)) return IoResult{0, lastError()};
    return IoResult{size, Error{}};
  }
  if (!WriteFile(toNative(handle), data, request, &count, nullptr)) {
    return IoResult{count, lastError()};
  }
  return IoResult{count, Error{}};
}

}  // namespace platform
