// Files on Windows: open, close, cut, inspect, absolute paths, and the text of an error, both the
// allocating form and the one for a report made when memory is gone.
#include "platform/platform.h"
#include "platform/win32_private.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>

namespace platform {

using win32::equalsIgnoringCase;
using win32::fromNative;
using win32::fullPath;
using win32::kLongestPath;
using win32::lastError;
using win32::narrowExactly;
using win32::nativeName;
using win32::toNative;
using win32::widenName;

namespace {

// ERROR_DISK_QUOTA_EXCEEDED, which not every set of Windows headers names.
constexpr DWORD kDiskQuotaExceeded = 1295;

// The console named by a process that has none. Windows calls it an invalid handle, the words
// for a handle that was never valid or has been closed; POSIX, asked for the terminal by a
// process without one, says there is no such device, and the user meets the same words here.
// Bit 29 marks a code as the application's own: no system call returns it.
constexpr DWORD kNoConsole = 0x20000001;

// The words the POSIX build prints for the same faults, so a script or a user sees one text;
// nothing for a code the system describes itself.
const char* fixedText(DWORD code) {
  switch (code) {
    case ERROR_INVALID_HANDLE:
      return "Bad file descriptor";
    case kNoConsole:
      return "No such device or address";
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
      return nullptr;
  }
}

// The system's own text, in the user's language, as UTF-8: it reads right wherever it is
// written. Built in buffers of our own, not one the system allocates, since this runs when
// memory is gone, and cut at a whole character when `buffer` is short. 0 when there is none.
std::size_t systemText(DWORD code, std::span<char> buffer) {
  wchar_t wide[512];
  DWORD wideLength = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                    nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), wide,
                                    static_cast<DWORD>(std::size(wide)), nullptr);
  // The system's messages end in a full stop and a line end; the diagnostic line has its own.
  while (wideLength > 0 && (wide[wideLength - 1] == L'\r' || wide[wideLength - 1] == L'\n' ||
                            wide[wideLength - 1] == L' ' || wide[wideLength - 1] == L'.')) {
    --wideLength;
  }
  const int room = static_cast<int>(std::min<std::size_t>(buffer.size(), 0x7fffffff));
  int length = 0;
  // Fewer wide characters until the text fits.
  for (int take = static_cast<int>(wideLength); take > 0 && length == 0; take -= 1) {
    length = WideCharToMultiByte(CP_UTF8, 0, wide, take, buffer.data(), room, nullptr, nullptr);
    if (length == 0 && GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
  }
  return static_cast<std::size_t>(std::max(length, 0));
}

// "System error" and the number, for a code the system has no text for.
std::size_t numberText(DWORD code, std::span<char> buffer) {
  char text[32] = "System error ";
  std::size_t used = 13;
  char digits[12];
  std::size_t count = 0;
  for (unsigned long rest = code; count == 0 || rest != 0; rest /= 10) {
    digits[count++] = static_cast<char>('0' + rest % 10);
  }
  while (count > 0) text[used++] = digits[--count];
  const std::size_t length = std::min(used, buffer.size());
  std::copy_n(text, length, buffer.data());
  return length;
}

// The reserved device names answer in every directory ("C:\\work\\NUL") although no file of
// that name exists, and the attribute query does not reliably say so. Whether a name with an
// extension ("nul.txt") is a device depends on the Windows version; the open probe decides.
// The last part of a name without the blanks that the system drops from its end.
std::string_view lastPart(const std::string& path) {
  std::size_t start = path.find_last_of("\\/:");
  std::string_view name = std::string_view(path).substr(start == std::string::npos ? 0 : start + 1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return name;
}

bool isReservedDeviceName(const std::string& path) {
  std::string_view name = lastPart(path);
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

// Why an open of `path` failed, the last error sorted: see kNoConsole.
Error openFailure(const std::string& path) {
  Error error = lastError();
  if (error.code != ERROR_INVALID_HANDLE) return error;
  std::string_view name = lastPart(path);
  DWORD processes[1];
  const bool console = equalsIgnoringCase(name, "CON") || equalsIgnoringCase(name, "CONIN$") ||
                       equalsIgnoringCase(name, "CONOUT$");
  if (console && GetConsoleProcessList(processes, 1) == 0)
    return Error{static_cast<int>(kNoConsole)};
  return error;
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

}  // namespace

std::string errorText(Error error) {
  char buffer[512];
  return std::string(errorText(error, buffer));
}

std::string_view errorText(Error error, std::span<char> buffer) {
  const auto code = static_cast<DWORD>(error.code);
  if (const char* fixed = fixedText(code)) return fixed;
  if (buffer.empty()) return {};
  std::size_t length = systemText(code, buffer);
  if (length == 0) length = numberText(code, buffer);
  return {buffer.data(), length};
}

bool isBrokenPipe(Error error) {
  // A pipe whose writer has gone reads as ERROR_BROKEN_PIPE. ERROR_NO_DATA is not that: a read
  // of an empty pipe in non-blocking mode answers it while the writer is still there, and
  // readBytes waits for the data instead.
  return error.code == ERROR_BROKEN_PIPE;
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
      if (device == INVALID_HANDLE_VALUE) return OpenResult{kInvalidHandle, openFailure(path)};
      return OpenResult{fromNative(device), Error{}};
    }
  }
  HANDLE file = CreateFileW(name.c_str(), desired, share, nullptr, disposition,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return OpenResult{kInvalidHandle, openFailure(path)};
  return OpenResult{fromNative(file), Error{}};
}

Error closeFile(Handle handle) {
  if (!CloseHandle(toNative(handle))) return lastError();
  return Error{};
}

Error truncateAt(Handle handle, std::uint64_t offset) {
  if (const ByteWrites* standIn = byteWriteStandIn) return standIn->truncate(handle, offset);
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

Error seekTo(Handle handle, std::uint64_t offset) {
  if (const ByteWrites* standIn = byteWriteStandIn) return standIn->seek(handle, offset);
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(offset);
  if (GetFileType(toNative(handle)) != FILE_TYPE_DISK) return Error{ERROR_SEEK_ON_DEVICE};
  if (!SetFilePointerEx(toNative(handle), position, nullptr, FILE_BEGIN)) return lastError();
  return Error{};
}

// Files are opened without FILE_SHARE_DELETE and a directory holding an open file cannot be
// removed, so an open file here never loses its name.
bool hasLostItsName(Handle) { return false; }

bool backslashSeparatesFolders() { return true; }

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

namespace {

// The new file's name: hidden by its leading dot from the usual listings of other systems, in the
// target's folder, and of one length whatever the target's.
std::string newFileName(const std::string& target, unsigned attempt) {
  const std::size_t end = target.find_last_of("\\/:");
  std::string name = end == std::string::npos ? std::string() : target.substr(0, end + 1);
  name += ".morva-view-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt) +
          ".new";
  return name;
}

// The old way, for what is written directly: opened read-write and emptied when it is a file.
NewFile writtenInPlace(const std::string& path) {
  NewFile file;
  OpenResult opened = openFile(path, Access::ReadWrite);
  file.error = opened.error;
  if (!opened.error && GetFileType(toNative(opened.handle)) == FILE_TYPE_DISK)
    file.error = truncateAt(opened.handle, 0);
  if (file.error) {
    if (!opened.error) closeFile(opened.handle);
    return file;
  }
  file.handle = opened.handle;
  return file;
}

}  // namespace

NewFile createNewFile(const std::string& path) {
  const std::optional<std::wstring> native = nativeName(path);
  if (!native) return NewFile{kInvalidHandle, Error{ERROR_INVALID_NAME}, {}, {}, kInvalidHandle};
  if (isReservedDeviceName(path) || opensAsCharDevice(*native)) return writtenInPlace(path);
  const DWORD attributes = GetFileAttributesW(native->c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists) {
    // An existing file must be one this process may write, and that no one else writes now, as
    // an overwrite would need. Not held: the replace needs the name free of other handles.
    HANDLE probe = CreateFileW(native->c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
      return NewFile{kInvalidHandle, lastError(), {}, {}, kInvalidHandle};
    CloseHandle(probe);
  }
  NewFile file;
  HANDLE made = INVALID_HANDLE_VALUE;
  Error error;
  for (unsigned attempt = 0; attempt < 100 && made == INVALID_HANDLE_VALUE; ++attempt) {
    file.temporary = newFileName(path, attempt);
    const std::optional<std::wstring> name = nativeName(file.temporary);
    if (!name) {
      error = Error{ERROR_INVALID_NAME};
      break;
    }
    made = CreateFileW(name->c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (made == INVALID_HANDLE_VALUE) {
      error = lastError();
      const auto code = static_cast<DWORD>(error.code);
      if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) break;
    }
  }
  if (made == INVALID_HANDLE_VALUE) {
    // A folder in which nothing may be made, holding a file that may be written: the file is
    // written in place, as it always could be, only not atomically.
    if (exists && static_cast<DWORD>(error.code) == ERROR_ACCESS_DENIED) return writtenInPlace(path);
    return NewFile{kInvalidHandle, error, {}, {}, kInvalidHandle};
  }
  file.handle = fromNative(made);
  file.target = path;
  return file;
}

Error finishNewFile(NewFile& file, bool complete) {
  Error error;
  if (file.handle != kInvalidHandle) {
    error = closeFile(file.handle);
    file.handle = kInvalidHandle;
  }
  if (!file.target.empty()) {
    const std::optional<std::wstring> from = nativeName(file.temporary);
    const std::optional<std::wstring> to = nativeName(file.target);
    // Written through: the new file is on disk before it takes the name.
    if (complete && !error &&
        (!from || !to ||
         !MoveFileExW(from->c_str(), to->c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))) {
      error = from && to ? lastError() : Error{ERROR_INVALID_NAME};
    }
    if ((!complete || error) && from) DeleteFileW(from->c_str());
    file.target.clear();
  }
  return error;
}

}  // namespace platform
