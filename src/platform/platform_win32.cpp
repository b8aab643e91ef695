// The platform interface on Windows, on the Win32 functions alone.
#include "platform/platform.h"

#include "platform/fault_text.h"
#include "text/ascii.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <fcntl.h>
#include <float.h>
#include <io.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>

namespace platform {

namespace {

HANDLE toNative(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

Handle fromNative(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return kInvalidHandle;
  return reinterpret_cast<Handle>(handle);
}

// Names cross this layer as UTF-8 and meet the system as UTF-16: the ANSI functions would
// replace every letter outside the code page and send a file elsewhere. A name must make the
// trip both ways unchanged. The system's own conversions replace what they cannot convert
// (U+FFFD for invalid UTF-8 or a UTF-16 surrogate without its partner, which NTFS allows in a
// name), and a replaced name is another name: a file of that name would be written over. So
// the conversions here fail instead, and the conversion back must give the text it came from.
std::optional<std::wstring> widenExactly(std::string_view text) {
  if (text.empty()) return std::wstring();
  if (text.size() > INT_MAX) return std::nullopt;
  const int size = static_cast<int>(text.size());
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length) !=
      length) {
    return std::nullopt;
  }
  return wide;
}

std::optional<std::string> narrowOnce(std::wstring_view text) {
  if (text.empty()) return std::string();
  if (text.size() > INT_MAX) return std::nullopt;
  const int size = static_cast<int>(text.size());
  const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, nullptr,
                                         0, nullptr, nullptr);
  if (length <= 0) return std::nullopt;
  std::string utf8(static_cast<std::size_t>(length), '\0');
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, utf8.data(), length,
                          nullptr, nullptr) != length) {
    return std::nullopt;
  }
  return utf8;
}

// Each direction is checked by the other as well, so that a system whose conversion lets
// something through (an encoded surrogate, an overlong form) still cannot change a name.
std::optional<std::string> narrowExactly(std::wstring_view text) {
  std::optional<std::string> utf8 = narrowOnce(text);
  if (!utf8) return std::nullopt;
  std::optional<std::wstring> back = widenExactly(*utf8);
  if (!back || *back != text) return std::nullopt;
  return utf8;
}

std::optional<std::wstring> widenName(std::string_view text) {
  std::optional<std::wstring> wide = widenExactly(text);
  if (!wide) return std::nullopt;
  std::optional<std::string> back = narrowOnce(*wide);
  if (!back || *back != text) return std::nullopt;
  return wide;
}

// A UTF-16 value kept byte for byte: valid UTF-16 becomes exactly its UTF-8; a surrogate
// without its partner becomes the three bytes its code point would take, which are not UTF-8
// and so name nothing that any open here accepts. Such a value is refused where it is used,
// not replaced by another name, nor by the absence of a value (which would mean the default
// file).
std::string narrowKeepingEverything(std::wstring_view text) {
  std::string utf8;
  utf8.reserve(text.size() * 3);
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<std::uint32_t>(text[++i]) - 0xDC00);
    }
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
      utf8 += static_cast<char>(0xC0 | (c >> 6));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      utf8 += static_cast<char>(0xE0 | (c >> 12));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      utf8 += static_cast<char>(0xF0 | (c >> 18));
      utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return utf8;
}

// The longest path the wide functions take in their \\?\ form.
constexpr std::size_t kLongestPath = 32767;

// The absolute form, with a buffer that grows to what the system says it needs.
std::optional<std::wstring> fullPath(const std::wstring& path) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (length == 0) return std::nullopt;
    // A result that does not fit comes back as the size it would need, counting its terminator.
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    if (length > kLongestPath + 1) return std::nullopt;
    buffer.resize(length);
  }
}

bool startsWith(std::wstring_view text, std::wstring_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The name to hand to the wide functions, or nothing when the name, or the folder it is taken
// in, does not convert between UTF-8 and UTF-16 without loss (see widenExactly): the record
// layer holds the absolute path in UTF-8, and a folder that cannot be written so would be
// another folder. A name whose absolute form reaches MAX_PATH is refused by the wide functions
// in its plain form, so it is given as the absolute path in the \\?\ form, which skips the
// length check (and the normalisation GetFullPathNameW has already done). Shorter names go as
// they are, so they are resolved exactly as before.
std::optional<std::wstring> nativeName(const std::string& path) {
  std::optional<std::wstring> wide = widenName(path);
  if (!wide) return std::nullopt;
  if (startsWith(*wide, L"\\\\?\\") || startsWith(*wide, L"\\\\.\\")) return wide;
  std::optional<std::wstring> full = fullPath(*wide);
  if (!full) return wide;
  if (!narrowExactly(*full)) return std::nullopt;
  if (full->size() < MAX_PATH) return wide;
  if (startsWith(*full, L"\\\\?\\") || startsWith(*full, L"\\\\.\\")) return *full;
  if (startsWith(*full, L"\\\\")) return L"\\\\?\\UNC\\" + full->substr(2);
  return L"\\\\?\\" + *full;
}

Error lastError() {
  DWORD code = GetLastError();
  // A failed call that left no code behind is still a failure; never report it as success.
  return Error{code == 0 ? static_cast<int>(ERROR_GEN_FAILURE) : static_cast<int>(code)};
}

template <typename Char>
bool equalsIgnoringCaseOf(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (text::lowerAscii(a[i]) != text::lowerAscii(b[i])) return false;
  }
  return true;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return equalsIgnoringCaseOf(a, b);
}

bool equalsIgnoringCase(std::wstring_view a, std::wstring_view b) {
  return equalsIgnoringCaseOf(a, b);
}

// The reserved device names answer in every directory ("C:\\work\\NUL") although no file of
// that name exists, and the attribute query does not reliably say so. Whether a name with an
// extension ("nul.txt") is a device depends on the Windows version; the open probe decides.
bool isReservedDeviceName(const std::string& path) {
  std::size_t start = path.find_last_of("\\/:");
  std::string_view name = std::string_view(path).substr(start == std::string::npos ? 0 : start + 1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  static constexpr std::array<std::string_view, 6> kPlain = {"CON", "PRN",    "AUX",
                                                             "NUL", "CONIN$", "CONOUT$"};
  for (std::string_view device : kPlain) {
    if (equalsIgnoringCase(name, device)) return true;
  }
  if (name.size() == 4 && name[3] >= '1' && name[3] <= '9') {
    std::string_view stem = name.substr(0, 3);
    return equalsIgnoringCase(stem, "COM") || equalsIgnoringCase(stem, "LPT");
  }
  return false;
}

// Opens the name for no access at all, which neither needs rights nor meets the share modes
// of other holders, only to ask what kind of object answers to it.
bool opensAsCharDevice(const std::wstring& path) {
  HANDLE probe =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return false;
  bool device = GetFileType(probe) == FILE_TYPE_CHAR;
  CloseHandle(probe);
  return device;
}

std::atomic<void (*)()> interruptCallback{nullptr};
std::atomic<bool (*)()> interruptPendingQuery{nullptr};
std::atomic<unsigned> interruptsHandled{0};

// The thread that reads, and whether it is inside a read, for the handler to cut a read of a pipe
// or a file short: only a console read is ended by Ctrl-C on its own.
HANDLE readingThread = nullptr;
std::atomic<bool> readInProgress{false};

// Ends the main thread's read once an interrupt is pending. The reader marks itself before it
// looks at the pending flag, so either it sees the flag and does not wait, or it is marked here
// and the cancel is repeated until it lands: a cancel that comes before the read has begun finds
// nothing to cancel.
void cancelPendingRead() {
  bool (*pending)() = interruptPendingQuery.load();
  if (readingThread == nullptr || pending == nullptr || !pending()) return;
  for (int i = 0; i < 200 && readInProgress.load(); ++i) {
    if (CancelSynchronousIo(readingThread)) return;
    Sleep(10);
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

// A console read cut short by Ctrl-C comes back as a successful read of nothing, and the
// handler runs on a thread of its own, possibly a little later. Waiting for it here means the
// caller finds the interrupt already noted when it sees the read fail.
void awaitInterruptHandler(unsigned before) {
  for (int i = 0; i < 50 && interruptsHandled.load() == before; ++i) Sleep(10);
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

// The standard error handle as start-up validated it (installFaultHandlers). Never the one
// GetStdHandle gives now: a value that named nothing at start-up may since have been given to
// one of the program's own files, and a diagnostic must not end up inside the coordinates.
HANDLE reportHandle = INVALID_HANDLE_VALUE;

void writeToStandardError(std::string_view text) {
  HANDLE error = reportHandle;
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
  DWORD mode = 0;
  if (!isAscii(text.data(), text.size()) && GetConsoleMode(error, &mode)) {
    writeToConsole(error, text.data(), text.size());
    return;
  }
  while (!text.empty()) {
    DWORD written = 0;
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 20));
    if (!WriteFile(error, text.data(), chunk, &written, nullptr) || written == 0) return;
    text.remove_prefix(written);
  }
}

// A message box can be seen only on an interactive window station; a service or a session
// without a desktop would wait for a click that never comes.
bool hasVisibleWindowStation() {
  HWINSTA station = GetProcessWindowStation();
  if (station == nullptr) return false;
  USEROBJECTFLAGS flags{};
  if (!GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr)) return false;
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

DWORD WINAPI showMessageBox(void* text) {
  // Only a button identifier means the box was seen: failure is documented as 0, and Wine
  // without a display answers -1.
  const int answer = MessageBoxW(nullptr, static_cast<const wchar_t*>(text), L"",
                                 MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
  return answer > 0 ? 1 : 0;
}

}  // namespace

const int kInterrupted = ERROR_OPERATION_ABORTED;
const bool kTerminalEndsLinesWithLf = false;

// ERROR_DISK_QUOTA_EXCEEDED, which not every set of Windows headers names.
constexpr DWORD kDiskQuotaExceeded = 1295;

// How long a run with nowhere to write waits for its message box to be clicked: enough to read a
// few lines, short enough that an unattended run ends.
constexpr DWORD kMessageBoxSeconds = 60;

std::string errorText(Error error) {
  char buffer[512];
  return std::string(errorText(error, buffer));
}

bool isBrokenPipe(Error error) {
  // A pipe whose writer has gone reads as ERROR_BROKEN_PIPE. ERROR_NO_DATA is not that: a read
  // of an empty pipe in non-blocking mode answers it while the writer is still there, and
  // readBytes waits for the data instead.
  return error.code == ERROR_BROKEN_PIPE;
}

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

bool isTerminal(Handle handle) {
  if (handle == kInvalidHandle) return false;
  DWORD mode = 0;
  return GetConsoleMode(toNative(handle), &mode) != 0;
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

OpenResult openFile(const std::string& path, Access access) {
  const std::optional<std::wstring> native = nativeName(path);
  // A name that would change on its way to the system names no file this program may touch.
  if (!native) return OpenResult{kInvalidHandle, Error{ERROR_INVALID_NAME}};
  const std::wstring& name = *native;
  DWORD desired = GENERIC_READ;
  // Others may read a file held for writing, never write it; a read-only holder lets both.
  DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  DWORD disposition = OPEN_EXISTING;
  if (access == Access::ReadWrite) {
    desired = GENERIC_READ | GENERIC_WRITE;
    share = FILE_SHARE_READ;
    disposition = OPEN_ALWAYS;
    if (isReservedDeviceName(path) || opensAsCharDevice(name)) {
      // Devices are shared by everyone; the console will not be opened for both directions at
      // once, so for read-write it is taken for writing (the output units). The input unit asks
      // for reading only and gets the keyboard side.
      share = FILE_SHARE_READ | FILE_SHARE_WRITE;
      HANDLE device = CreateFileW(name.c_str(), desired, share, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
      if (device == INVALID_HANDLE_VALUE) {
        device = CreateFileW(name.c_str(), GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
      }
      if (device == INVALID_HANDLE_VALUE) return OpenResult{kInvalidHandle, lastError()};
      return OpenResult{fromNative(device), Error{}};
    }
  }
  HANDLE file = CreateFileW(name.c_str(), desired, share, nullptr, disposition,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return OpenResult{kInvalidHandle, lastError()};
  return OpenResult{fromNative(file), Error{}};
}

Error closeFile(Handle handle) {
  if (!CloseHandle(toNative(handle))) return lastError();
  return Error{};
}

Error truncateAt(Handle handle, std::uint64_t offset) {
  LONG high = static_cast<LONG>(offset >> 32);
  DWORD low =
      SetFilePointer(toNative(handle), static_cast<LONG>(offset & 0xFFFFFFFFu), &high, FILE_BEGIN);
  // The low half of a valid position may itself equal INVALID_SET_FILE_POINTER; only the last
  // error tells a failure apart.
  if (low == INVALID_SET_FILE_POINTER) {
    DWORD code = GetLastError();
    if (code != NO_ERROR) return Error{static_cast<int>(code)};
  }
  if (!SetEndOfFile(toNative(handle))) return lastError();
  return Error{};
}

// Files are opened without FILE_SHARE_DELETE and a directory holding an open file cannot be
// removed, so an open file here never loses its name.
bool hasLostItsName(Handle) { return false; }

PathInfo inspectPath(const std::string& path) {
  PathInfo info;
  if (path.empty()) return info;
  const std::optional<std::wstring> native = nativeName(path);
  if (!native) return info;
  const std::wstring& name = *native;
  if (isReservedDeviceName(path) || opensAsCharDevice(name)) {
    info.exists = true;
    info.isCharDevice = true;
    info.writable = true;
    return info;
  }
  SetLastError(NO_ERROR);
  DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_SHARING_VIOLATION) {
    // A file held open without any sharing still has a directory entry to read.
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(name.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      attributes = found.dwFileAttributes;
      FindClose(search);
    }
  }
  if (attributes == INVALID_FILE_ATTRIBUTES) return info;
  info.exists = true;
  info.isDirectory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info.writable = (attributes & FILE_ATTRIBUTE_READONLY) == 0;
  if (info.writable && !info.isDirectory) {
    // The access list may deny writing where the attribute allows it. Opening the existing file
    // for writing, and at once closing it, creates and changes nothing and asks exactly what the
    // later open will ask. Only a refusal counts: a file held by another writer (a sharing
    // violation) or on a write-protected medium is left to fail at the open itself, which names
    // the reason, as on POSIX.
    HANDLE probe = CreateFileW(name.c_str(), GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
      CloseHandle(probe);
    } else if (GetLastError() == ERROR_ACCESS_DENIED) {
      info.writable = false;
    }
  }
  return info;
}

std::optional<std::string> absolutePath(const std::string& path) {
  if (path.empty()) return std::nullopt;
  const std::optional<std::wstring> wide = widenName(path);
  if (!wide) return std::nullopt;
  std::optional<std::wstring> full = fullPath(*wide);
  if (!full || full->size() > kLongestPath) return std::nullopt;
  return narrowExactly(*full);
}

std::optional<std::string> findEnvironment(std::string_view name) {
  // The wide block holds every name and value as given; the ANSI one (in the OEM code page on
  // Windows) would already have changed the letters it cannot hold.
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return std::nullopt;
  const std::optional<std::wstring> wideName = widenName(name);
  if (!wideName) return std::nullopt;
  std::optional<std::string> value;
  for (const wchar_t* entry = block; *entry != L'\0';) {
    std::wstring_view text(entry);
    // Entries such as "=C:=C:\\work" keep a drive's current directory; their name starts with
    // the equals sign, so the separator is the first one after the first character.
    std::size_t equals = text.find('=', 1);
    if (equals != std::wstring_view::npos &&
        equalsIgnoringCase(text.substr(0, equals), *wideName)) {
      const std::wstring_view wideValue = text.substr(equals + 1);
      std::optional<std::string> exact = narrowExactly(wideValue);
      value = exact ? std::move(*exact) : narrowKeepingEverything(wideValue);
      break;
    }
    entry += text.size() + 1;
  }
  FreeEnvironmentStringsW(block);
  return value;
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

void setFloatingPointEnvironment() {
  unsigned int current = 0;
  _controlfp_s(&current, _RC_NEAR, _MCW_RC);
  _controlfp_s(&current, _MCW_EM, _MCW_EM);
#if defined(_M_IX86) || defined(__i386__)
  // Only the x87 unit has a precision field; SSE arithmetic is always of the operand's width.
  _controlfp_s(&current, _PC_53, _MCW_PC);
#endif
}

void showLastResortMessage(std::string_view text) {
  // Reached only when the process has neither a usable standard output nor standard error: a
  // program started from a window with no console and nothing redirected. The box is an ordinary
  // one, kept in front so it is seen, but never system-modal: it blocks nothing else on the
  // desktop. It is shown by a thread of its own and the run waits for the click only for a while,
  // so a run that nobody watches still ends (its box goes with it) instead of waiting for ever.
  // The while is one for the whole run, not one per report: a run that fails three times must
  // not wait three times as long. Once it is spent no box is shown again, so at most one box is
  // ever up and its text is never changed under it.
  static ULONGLONG deadline = 0;
  const ULONGLONG now = GetTickCount64();
  if (deadline == 0) deadline = now + kMessageBoxSeconds * 1000;
  if (now < deadline && hasVisibleWindowStation()) {
    // Converted into a buffer of its own, not an allocated one: memory may be gone. The
    // collection holds at most 1023 bytes, so at most 1023 UTF-16 units.
    static wchar_t message[2048];
    const int size = static_cast<int>(std::min<std::size_t>(text.size(), 1023));
    const int length = text.empty() ? 0
                                    : MultiByteToWideChar(CP_UTF8, 0, text.data(), size, message,
                                                          static_cast<int>(std::size(message)) - 1);
    message[std::max(length, 0)] = L'\0';
    HANDLE shower = CreateThread(nullptr, 0, showMessageBox, message, 0, nullptr);
    if (shower != nullptr) {
      DWORD seen = 0;
      const bool ended =
          WaitForSingleObject(shower, static_cast<DWORD>(deadline - now)) == WAIT_OBJECT_0;
      if (ended) GetExitCodeThread(shower, &seen);
      CloseHandle(shower);
      if (!ended || seen != 0) return;
    }
  }
  writeToStandardError(text);
}

void useBinaryStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

void exitProcess(int status) { ExitProcess(static_cast<UINT>(status)); }

// Processor faults, through structured exception handling. The top-level filter runs for an
// exception that nothing else handled, on the faulting thread.
namespace {

std::atomic<int> faultDepth{0};
std::atomic<void (*)(ProcessorFault)> faultCallback{nullptr};

void writeRaw(HANDLE handle, const char* data, std::size_t size) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  while (size > 0) {
    DWORD written = 0;
    if (!WriteFile(handle, data, static_cast<DWORD>(std::min<std::size_t>(size, 1u << 20)),
                   &written, nullptr) ||
        written == 0) {
      return;
    }
    data += written;
    size -= written;
  }
}

const char* exceptionName(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
      return "memory access refused";
    case EXCEPTION_IN_PAGE_ERROR:
      return "page could not be read in";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
      return "undefined instruction";
    case EXCEPTION_PRIV_INSTRUCTION:
      return "privileged instruction";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
      return "integer division by zero";
    case EXCEPTION_STACK_OVERFLOW:
      return "stack overflow";
    case EXCEPTION_DATATYPE_MISALIGNMENT:
      return "misaligned data";
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_STACK_CHECK:
      return "floating-point exception";
    default:
      return "unknown exception";
  }
}

[[noreturn]] void lastResortReport(const EXCEPTION_POINTERS* pointers, bool nested) {
  const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
  const auto instruction = reinterpret_cast<std::uintptr_t>(record.ExceptionAddress);
  // A refused access names the address it tried; any other fault the instruction's.
  std::uintptr_t address = instruction;
  if ((record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION ||
       record.ExceptionCode == EXCEPTION_IN_PAGE_ERROR) &&
      record.NumberParameters >= 2) {
    address = static_cast<std::uintptr_t>(record.ExceptionInformation[1]);
  }
  // Not on the stack: after a stack overflow little of it is left for the report.
  static FaultText text;
  text.clear();
  text.add(nested ? "processor fault while a fault was reported: " : "processor fault: ");
  text.add(exceptionName(record.ExceptionCode));
  text.add(" (exception ");
  text.hex(record.ExceptionCode, 8);
  text.add(") at address ");
  text.address(address);
  text.add(", instruction at ");
  text.address(instruction);
  text.add("\nregisters:\n");
  std::uintptr_t sp = 0;
#if defined(_M_X64) || defined(__x86_64__)
  const CONTEXT& c = *pointers->ContextRecord;
  const std::pair<const char*, DWORD64> registers[] = {
      {"rax", c.Rax}, {"rbx", c.Rbx}, {"rcx", c.Rcx},   {"rdx", c.Rdx}, {"rsi", c.Rsi},
      {"rdi", c.Rdi}, {"rbp", c.Rbp}, {"rsp", c.Rsp},   {"r8", c.R8},   {"r9", c.R9},
      {"r10", c.R10}, {"r11", c.R11}, {"r12", c.R12},   {"r13", c.R13}, {"r14", c.R14},
      {"r15", c.R15}, {"rip", c.Rip}, {"efl", c.EFlags}};
  for (const auto& [name, value] : registers) text.reg(name, value);
  sp = static_cast<std::uintptr_t>(c.Rsp);
#elif defined(_M_IX86) || defined(__i386__)
  const CONTEXT& c = *pointers->ContextRecord;
  const std::pair<const char*, DWORD> registers[] = {
      {"eax", c.Eax}, {"ebx", c.Ebx}, {"ecx", c.Ecx}, {"edx", c.Edx}, {"esi", c.Esi},
      {"edi", c.Edi}, {"ebp", c.Ebp}, {"esp", c.Esp}, {"eip", c.Eip}, {"efl", c.EFlags}};
  for (const auto& [name, value] : registers) text.reg(name, value);
  sp = static_cast<std::uintptr_t>(c.Esp);
#else
  text.add("  (not known on this system)\n");
#endif
  text.endRegisters();
  writeRaw(reportHandle, text.data(), text.size());
  text.clear();
  // The top of the stack: the words just above the stack pointer. The pointer may be anything
  // after a fault (a corrupted frame, a stack switched by hand), so the words are copied by a
  // call that answers a failure where a plain read would fault again; the dump ends at the
  // first word that cannot be read.
  sp &= ~static_cast<std::uintptr_t>(sizeof(std::uintptr_t) - 1);
  if (sp != 0) {
    constexpr std::size_t kWords = 32;
    constexpr std::uintptr_t kWord = sizeof(std::uintptr_t);
    static std::uintptr_t words[kWords];
    std::size_t readable = 0;
    for (; readable < kWords; ++readable) {
      SIZE_T copied = 0;
      const auto* at = reinterpret_cast<const void*>(sp + readable * kWord);
      if (!ReadProcessMemory(GetCurrentProcess(), at, &words[readable], kWord, &copied) ||
          copied != kWord) {
        break;
      }
    }
    text.add("stack from ");
    text.address(sp);
    text.add(":\n");
    if (readable == 0) text.add("  (not readable)\n");
    for (std::size_t i = 0; i < readable; ++i) {
      if (i % 4 == 0) {
        text.add("  ");
        text.hex(sp + i * kWord);
        text.add(" ");
      }
      text.add(" ");
      text.hex(words[i]);
      if (i % 4 == 3 || i + 1 == readable) text.add("\n");
    }
    writeRaw(reportHandle, text.data(), text.size());
  }
  ExitProcess(static_cast<UINT>(-1));
}

// A program that set the alignment-check flag makes every unaligned access of the report
// fault in turn; the flag is the faulting code's, not the report's.
void clearAlignmentCheck() {
#if defined(__x86_64__) && defined(__GNUC__)
  __builtin_ia32_writeeflags_u64(__builtin_ia32_readeflags_u64() & ~(std::uint64_t{1} << 18));
#elif defined(__i386__) && defined(__GNUC__)
  __builtin_ia32_writeeflags_u32(__builtin_ia32_readeflags_u32() & ~(std::uint32_t{1} << 18));
#endif
}

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* pointers) {
  clearAlignmentCheck();
  const int depth = faultDepth.fetch_add(1) + 1;
  // A fault inside the last-resort report itself: what it wrote stays.
  if (depth > 2) ExitProcess(static_cast<UINT>(-1));
  if (depth == 1) {
    void (*callback)(ProcessorFault) = faultCallback.load();
    switch (pointers->ExceptionRecord->ExceptionCode) {
      case EXCEPTION_ACCESS_VIOLATION:
      case EXCEPTION_IN_PAGE_ERROR:
      case EXCEPTION_ILLEGAL_INSTRUCTION:
        if (callback) callback(ProcessorFault::kRefused);
        break;
      // The most negative integer divided by -1 raises the overflow exception here, where
      // POSIX systems raise the division fault: the same line on both. Trap-on-overflow
      // instructions, whose faults the run would ignore, exist on neither x86-64 nor AArch64.
      case EXCEPTION_INT_DIVIDE_BY_ZERO:
      case EXCEPTION_INT_OVERFLOW:
        if (callback) callback(ProcessorFault::kIntegerDivide);
        break;
      default:
        break;
    }
  }
  lastResortReport(pointers, depth > 1);
}

}  // namespace

std::string_view errorText(Error error, std::span<char> buffer) {
  // The words the POSIX build prints for the same faults, so a script or a user sees one text.
  switch (static_cast<DWORD>(error.code)) {
    case ERROR_INVALID_HANDLE:
      return "Bad file descriptor";
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
      return "Broken pipe";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_FILENAME_EXCED_RANGE:  // a name too long cannot name an existing file either
      return "No such file or directory";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return "Permission denied";
    case ERROR_TOO_MANY_OPEN_FILES:
      return "Too many open files";
    case ERROR_WRITE_PROTECT:
      return "Read-only file system";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kDiskQuotaExceeded:
      return "No space left on device";
    default:
      break;
  }
  if (buffer.empty()) return {};
  // Into buffers of our own, not one the system allocates: this runs when memory is gone. The
  // system's text is in the user's language; as UTF-8 it reads right wherever it is written.
  wchar_t wide[512];
  DWORD wideLength =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(error.code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                     wide, static_cast<DWORD>(std::size(wide)), nullptr);
  // The system's messages end in a full stop and a line end; the diagnostic line has its own.
  while (wideLength > 0 && (wide[wideLength - 1] == L'\r' || wide[wideLength - 1] == L'\n' ||
                            wide[wideLength - 1] == L' ' || wide[wideLength - 1] == L'.')) {
    --wideLength;
  }
  int length = 0;
  if (wideLength > 0) {
    // Cut at a whole character when the buffer is short: fewer wide characters until it fits.
    for (int take = static_cast<int>(wideLength); take > 0 && length == 0; take -= 1) {
      length = WideCharToMultiByte(
          CP_UTF8, 0, wide, take, buffer.data(),
          static_cast<int>(std::min<std::size_t>(buffer.size(), 0x7fffffff)), nullptr, nullptr);
      if (length == 0 && GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
    }
  }
  if (length == 0) {
    char text[32] = "System error ";
    std::size_t used = 13;
    char digits[12];
    std::size_t count = 0;
    for (auto code = static_cast<unsigned long>(static_cast<DWORD>(error.code));
         count == 0 || code != 0; code /= 10) {
      digits[count++] = static_cast<char>('0' + code % 10);
    }
    while (count > 0) text[used++] = digits[--count];
    length = static_cast<int>(std::min(used, buffer.size()));
    std::copy_n(text, length, buffer.data());
  }
  return {buffer.data(), static_cast<std::size_t>(length)};
}

void installFaultHandlers(Handle errorHandle, void (*onFault)(ProcessorFault)) {
  reportHandle = toNative(errorHandle);
  faultCallback.store(onFault);
  // Room on the stack for the report after a stack overflow has used up the guard page.
  ULONG guarantee = 64 * 1024;
  SetThreadStackGuarantee(&guarantee);
  SetUnhandledExceptionFilter(onUnhandledException);
}

}  // namespace platform

#include <shellapi.h>

namespace platform {

std::optional<std::vector<std::string>> commandLineArguments(int, char**) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::nullopt;
  std::optional<std::vector<std::string>> arguments(std::in_place);
  for (int i = 1; i < count && arguments; ++i) {
    const std::wstring_view text(wide[i]);
    if (text.empty()) {
      arguments->emplace_back();
      continue;
    }
    const int size = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
    // WC_ERR_INVALID_CHARS refuses an unpaired surrogate instead of writing U+FFFD for it,
    // which would name another file.
    const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size,
                                           nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
      arguments.reset();
      break;
    }
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, utf8.data(), length,
                        nullptr, nullptr);
    arguments->push_back(std::move(utf8));
  }
  LocalFree(wide);
  return arguments;
}

OpenResult createFile(const std::string& path) {
  OpenResult result = openFile(path, Access::ReadWrite);
  if (result.error) return result;
  if (GetFileType(toNative(result.handle)) == FILE_TYPE_DISK) {
    if (Error error = truncateAt(result.handle, 0)) {
      closeFile(result.handle);
      return {kInvalidHandle, error};
    }
  }
  return result;
}

}  // namespace platform
