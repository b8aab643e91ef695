// The operating-system services the record layer needs, with no OS types in sight.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Names (file names, environment names and values) cross this interface as UTF-8 on every
// platform. POSIX takes them as the bytes they are; Windows converts them to UTF-16 at the system
// call and back, so a name in any language reaches the file system unchanged, and the record
// layer holds, compares and prints a name in one encoding only. System texts come back as UTF-8
// too; writeBytes shows non-ASCII UTF-8 correctly on a Windows console.
namespace platform {

/// An open file or console handle. Opaque to callers; kInvalidHandle means none.
using Handle = std::intptr_t;
inline constexpr Handle kInvalidHandle = -1;

/// A platform error, already sorted into the kinds the record layer tells apart.
/// `code` is the platform's own number (errno or GetLastError), 0 for success.
struct Error {
  int code = 0;
  explicit operator bool() const { return code != 0; }
};

/// The fixed reason text for an error, the same words on every platform for the
/// causes the program can meet ("No such file or directory", "Permission denied",
/// "Too many open files", "Read-only file system", "No space left on device",
/// "Bad file descriptor", "Broken pipe"), and the system's own
/// text, in UTF-8, for anything else.
std::string errorText(Error error);

/// The same text without allocating: a constant, or the system's text copied into
/// `buffer` and cut to its size. For the report path, which must work when memory is gone.
std::string_view errorText(Error error, std::span<char> buffer);

/// True when a read failed only because the writing end of a pipe has gone away;
/// such a failure counts as end of data.
bool isBrokenPipe(Error error);

enum class StdStream { Input, Output, Error };

/// The process's standard handle, or kInvalidHandle when there is none.
Handle stdHandle(StdStream stream);

/// True when the handle is a character device (a terminal, the null device).
bool isCharDevice(Handle handle);

/// True when the handle is an interactive terminal. A character device that is not
/// a terminal (the null device) reads and writes like a file.
bool isTerminal(Handle handle);

struct IoResult {
  std::size_t count = 0;  ///< bytes moved
  Error error;            ///< set when the request failed
};

/// One read request of up to `size` raw bytes; count 0 with no error is end of data.
/// A keyboard interrupt makes a pending read (of a terminal, and where the system can
/// cut it short, of a pipe or a file) return early with error `kInterrupted` rather
/// than restart it; so does a read that returns with an interrupt pending.
IoResult readBytes(Handle handle, void* buffer, std::size_t size);

/// One write request of `size` raw bytes with no line-end translation. A count below
/// `size` with no error is a short write (a full disk on some systems). On a Windows
/// console, text that is not ASCII is shown as the UTF-8 it is.
IoResult writeBytes(Handle handle, const void* data, std::size_t size);

/// The error code a read returns when a keyboard interrupt cut it short.
extern const int kInterrupted;

/// True where a terminal ends the lines it delivers with LF alone (every POSIX
/// terminal), false where a console line ends with CR LF.
extern const bool kTerminalEndsLinesWithLf;

enum class Access { ReadWrite, ReadOnly };

struct OpenResult {
  Handle handle = kInvalidHandle;
  Error error;
};

/// Opens an existing file or creates it empty (ReadWrite), or opens it for reading
/// only. Never truncates. A read-write connection to a regular file is exclusive:
/// while it is held a second read-write open of the same file, from this process or
/// another, fails with the "Permission denied" error. Character devices are shared.
/// A read-only open does not wait for a writer (a FIFO); an open that waits all the same
/// (a device) is ended by a keyboard interrupt with error `kInterrupted`.
OpenResult openFile(const std::string& path, Access access);

/// Closes a handle opened by openFile.
Error closeFile(Handle handle);

/// Sets the position to `offset` bytes from the start and cuts the file there. The cut
/// is made even when the position cannot be set; that failure is then the one returned.
Error truncateAt(Handle handle, std::uint64_t offset);

/// Sets the position to `offset` bytes from the start, cutting nothing. Fails on a handle that
/// has no position (a pipe, a terminal).
Error seekTo(Handle handle, std::uint64_t offset);

/// True when an open regular file has no name left in the file system: it or its
/// directory was removed while the file was open, so what is written to it is lost.
bool hasLostItsName(Handle handle);

/// What a name denotes, without opening it.
struct PathInfo {
  bool exists = false;
  bool isCharDevice = false;
  bool isDirectory = false;
  bool writable = false;  ///< meaningful only when exists
};
PathInfo inspectPath(const std::string& path);

/// True where a backslash separates the folders of a path (Windows); elsewhere it is a
/// character of a name like any other.
bool backslashSeparatesFolders();

/// The absolute form of `path` (current directory joined with it), or nothing when
/// it cannot be formed or would exceed the platform's path length limit.
std::optional<std::string> absolutePath(const std::string& path);

/// The value of the environment variable whose name equals `name` with ASCII letter
/// case ignored; the first such variable when several differ only in case.
std::optional<std::string> findEnvironment(std::string_view name);

/// Installs handlers for the keyboard interrupts (Ctrl-C, and Ctrl-Break or its
/// nearest counterpart). The callback runs in signal or console-control context:
/// it may only set flags. The handler reports the event as handled. `isPending` tells
/// whether an interrupt is waiting to be reported; a read asked for while one is waits
/// for nothing and returns `kInterrupted`, however close before the read it arrived.
void installInterruptHandlers(void (*onInterrupt)(), bool (*isPending)());

/// Round to nearest, double precision, all floating-point exceptions masked.
void setFloatingPointEnvironment();

/// Shows the diagnostics when neither standard output nor standard error can take them:
/// a message box where the platform has one and someone may see it (waiting a bounded
/// time for the click, so an unattended run still ends); elsewhere the standard error
/// handle named to installFaultHandlers (nothing when that handle is invalid).
void showLastResortMessage(std::string_view text);

/// The processor faults that the program reports as ordinary failures.
enum class ProcessorFault {
  kRefused,        ///< a refused memory access or an undefined instruction
  kIntegerDivide,  ///< an integer division by zero, or its overflow
};

/// Covers the rest of the run with processor-fault handling. A refused access, an undefined
/// instruction and an integer division fault call `onFault` in fault context, where only
/// async-signal-safe work is allowed (no allocation, no locks); it ends the process itself.
/// If it returns (the fault came while it could not be reported), and for every other
/// fault (a stack overflow, anything unknown, a fault inside `onFault`), the last-resort
/// report goes to `errorHandle`: the fault and its address, the general registers and the
/// top of the stack; then the process ends with status -1 (255 on POSIX). Nothing is
/// written where `errorHandle` is invalid. Costs a few system calls and no memory.
/// Every fault, whichever of these ways it then takes, first calls `settle` (in fault context
/// too), with no signal able to interrupt it on POSIX: it finishes the file write that the fault
/// may have interrupted, so that no way of ending leaves a file half-changed.
void installFaultHandlers(Handle errorHandle, void (*onFault)(ProcessorFault), void (*settle)());

/// Makes the C library's standard input and output carry bytes as they are. Windows opens
/// them in text mode, which would turn each LF of a file written to standard output into
/// CR LF; elsewhere there is nothing to do.
void useBinaryStandardStreams();

/// Keeps the console window open at the end of a run that has the window to itself: on Windows
/// a program started by a double click (no console of its own before it started; it is the only
/// process on the console it was given, and its standard input and output are that console)
/// writes one last line saying so and waits for a key, so that the user can read the run's last
/// lines. Started from a console, a script or a pipe, or with a redirected handle, it returns at
/// once, as it does on every other system. Allocates nothing: it may run after a fault.
void holdOwnConsoleWindow();

/// Ends the process at once with `status`, running no destructors or handlers.
[[noreturn]] void exitProcess(int status);

/// The requests that change a file's bytes, and the position request with which the repair of
/// an interrupted write goes back.
struct ByteWrites {
  IoResult (*write)(Handle handle, const void* data, std::size_t size);
  Error (*truncate)(Handle handle, std::uint64_t offset);
  Error (*seek)(Handle handle, std::uint64_t offset);
};

/// A test's stand-in for the system's byte writes (tests/support/byte_write_stand_in.h): while it
/// is set, writeBytes, truncateAt and seekTo go to it instead of the system on the native systems,
/// so that a test reaches the record layer's failure paths in-process, as the web build's host
/// reaches them with its full device. No program sets it, and nothing a user does can; it costs
/// each request one test of a pointer.
inline const ByteWrites* byteWriteStandIn = nullptr;

}  // namespace platform

// What morva-view needs beyond the programs: its command line, and whole files written anew.
#include <vector>

namespace platform {

/// The arguments after the program's name, as UTF-8: on POSIX argv as given; on Windows the
/// wide command line converted, since argv there holds the ANSI code page's lossy copy, in which
/// a name outside the code page turns into another name. Nothing when an argument does not
/// convert without loss (an unpaired surrogate).
std::optional<std::vector<std::string>> commandLineArguments(int argc, char** argv);

/// A file being written anew. Its bytes go to a new file beside the target, which takes the
/// target's name in one step (an atomic replace) only once all of them are written: until then,
/// and for good after a failure, the target keeps what it held, or stays missing, and no partial
/// file is left. A target that is no regular file (a device, a pipe) is written directly.
struct NewFile {
  Handle handle = kInvalidHandle;  ///< where the bytes go
  Error error;                     ///< set when the file could not be made
  std::string target;              ///< the name to replace; empty when written directly
  std::string temporary;           ///< the new file beside it
  Handle held = kInvalidHandle;    ///< the existing target, held against other writers meanwhile
};

/// Makes the new file for `path`. An existing target must be one this process may write, and is
/// held as openFile holds a file (a second writer is refused), as an overwrite would need.
NewFile createNewFile(const std::string& path);

/// Closes the new file and, when `complete`, puts it in the target's place; otherwise, or when
/// that fails, removes it. Returns the failure of the close or of the replace.
Error finishNewFile(NewFile& file, bool complete);

}  // namespace platform
