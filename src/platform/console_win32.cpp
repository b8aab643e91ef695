// The console on Windows: whether a handle is a console, writes that show UTF-8 on it, the
// console-control handler, and its side of the protocol by which Ctrl-C cuts a read short.
#include "platform/platform.h"
#include "platform/win32_private.h"

#include <algorithm>
#include <atomic>

namespace platform {

namespace win32 {

std::atomic<bool (*)()> interruptPendingQuery{nullptr};
std::atomic<unsigned> interruptsHandled{0};
std::atomic<bool> readInProgress{false};

}  // namespace win32

using win32::interruptPendingQuery;
using win32::interruptsHandled;
using win32::readInProgress;
using win32::toNative;

namespace {

// The pause between two tries of the interrupt protocol below. The console handler runs on a
// thread of its own, so the reading thread and the handler can only poll for each other.
constexpr DWORD kRetryPauseMs = 10;

// How many times the handler repeats a cancel that found no read yet (two seconds): the reader
// marks itself just before it reads, so a cancel lands within a try or two, and the bound only
// keeps a handler from spinning when the reader is held up elsewhere on a loaded machine.
constexpr int kCancelTries = 200;

// How many times a read that came back empty or cancelled waits for the handler to note the
// Ctrl-C (half a second): the system starts the handler's thread a little after the read has
// returned, and a real end of input, which has no handler to wait for, is held up only so long.
constexpr int kHandlerWaitTries = 50;

std::atomic<void (*)()> interruptCallback{nullptr};

// The thread that reads, for the handler to cut a read of a pipe or a file short: only a console
// read is ended by Ctrl-C on its own.
HANDLE readingThread = nullptr;

// Ends the main thread's read once an interrupt is pending. The reader marks itself before it
// looks at the pending flag, so either it sees the flag and does not wait, or it is marked here
// and the cancel is repeated until it lands: a cancel that comes before the read has begun finds
// nothing to cancel.
void cancelPendingRead() {
  bool (*pending)() = interruptPendingQuery.load();
  if (readingThread == nullptr || pending == nullptr || !pending()) return;
  for (int i = 0; i < kCancelTries && readInProgress.load(); ++i) {
    if (CancelSynchronousIo(readingThread)) return;
    Sleep(kRetryPauseMs);
  }
}

BOOL WINAPI onConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
    return FALSE;  // closing the window, logoff, shutdown: the default handler ends the process
  }
  if (void (*callback)() = interruptCallback.load()) callback();
  interruptsHandled.fetch_add(1);
  cancelPendingRead();
  return TRUE;
}

}  // namespace

namespace win32 {

// A console read cut short by Ctrl-C comes back as a successful read of nothing, and the
// handler runs on a thread of its own, possibly a little later. Waiting for it here means the
// caller finds the interrupt already noted when it sees the read fail.
void awaitInterruptHandler(unsigned before) {
  for (int i = 0; i < kHandlerWaitTries && interruptsHandled.load() == before; ++i) {
    Sleep(kRetryPauseMs);
  }
}

bool isAscii(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  return std::all_of(bytes, bytes + size, [](unsigned char c) { return c < 0x80; });
}

// Text that is not ASCII (a file name, a system message) is UTF-8 here; a console shows it right
// only when it is given as UTF-16, whatever its code page. Files and pipes take the UTF-8 bytes.
// Converted piece by piece in a buffer of its own: a diagnostic passes here when memory is gone.
bool writeToConsole(HANDLE console, const void* data, std::size_t size) {
  constexpr std::size_t kPiece = 1024;
  wchar_t wide[kPiece];
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    std::size_t take = std::min(size, kPiece);
    // Cut before the first byte of a character, never inside one (a whole character has at
    // most four bytes, so a lead byte is met within three steps).
    if (take < size) {
      std::size_t cut = take;
      while (cut > take - 3 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
      take = cut;
    }
    const int length = MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(take), wide,
                                           static_cast<int>(kPiece));
    if (length <= 0) return false;
    std::wstring_view rest(wide, static_cast<std::size_t>(length));
    while (!rest.empty()) {
      DWORD written = 0;
      if (!WriteConsoleW(console, rest.data(), static_cast<DWORD>(rest.size()), &written,
                         nullptr) ||
          written == 0) {
        return false;
      }
      rest.remove_prefix(written);
    }
    bytes += take;
    size -= take;
  }
  return true;
}

}  // namespace win32

const int kInterrupted = ERROR_OPERATION_ABORTED;
const bool kTerminalEndsLinesWithLf = false;

bool isTerminal(Handle handle) {
  if (handle == kInvalidHandle) return false;
  DWORD mode = 0;
  return GetConsoleMode(toNative(handle), &mode) != 0;
}

void installInterruptHandlers(void (*onInterrupt)(), bool (*isPending)()) {
  interruptCallback.store(onInterrupt);
  interruptPendingQuery.store(isPending);
  // The handler thread needs a handle of its own to the reading thread to cancel its read.
  HANDLE self = nullptr;
  if (DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self,
                      THREAD_TERMINATE, FALSE, 0)) {
    readingThread = self;
  }
  // A process started with Ctrl-C ignored (a new process group, "start /b") inherits that, and
  // its handlers would never run: the user would see the end of input instead of the interrupt.
  SetConsoleCtrlHandler(nullptr, FALSE);
  // A console handler stays installed after it has run, so one call covers every interrupt.
  SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

}  // namespace platform
