// Files on POSIX: open, close, cut, inspect, absolute paths, and the text of an error, both the
// allocating form and the one for a report made when memory is gone.
#include "platform/platform.h"
#include "platform/posix_private.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace platform {

using posix::interruptCount;
using posix::interruptHandlersInstalled;
using posix::toDescriptor;

namespace {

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

// The exclusive lock stands in for a share mode that lets others read but not write.
// Readers take no lock, so they are never refused. Where the file system cannot
// lock at all, the file is used without one rather than refused.
Error holdExclusively(int fd) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return {};
  const int code = errno;
  if (code == EWOULDBLOCK || code == EINTR) return Error{EACCES};
  if (code == ENOLCK || code == EOPNOTSUPP || code == EINVAL) return {};
  return Error{code};
}

}  // namespace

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
  if (access == Access::ReadWrite && S_ISREG(info.st_mode)) {
    if (const Error error = holdExclusively(fd)) {
      close(fd);
      return {kInvalidHandle, error};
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
  if (const ByteWrites* standIn = byteWriteStandIn) return standIn->truncate(handle, offset);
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

Error seekTo(Handle handle, std::uint64_t offset) {
  if (const ByteWrites* standIn = byteWriteStandIn) return standIn->seek(handle, offset);
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return Error{EINVAL};
  if (lseek(toDescriptor(handle), static_cast<off_t>(offset), SEEK_SET) == -1) return Error{errno};
  return {};
}

bool hasLostItsName(Handle handle) {
  struct stat info {};
  return fstat(toDescriptor(handle), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 0;
}

bool backslashSeparatesFolders() { return false; }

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

namespace {

// Opens `path` for writing as it is, without emptying it: a device or a pipe. Write-only, unlike
// openFile's read-write: a named pipe opened for both directions would take the text into its
// buffer with no reader yet, and lose it when closed.
OpenResult openForWriting(const std::string& path, int flags) {
  int fd;
  do {
    fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | flags, 0666);
  } while (fd == -1 && errno == EINTR);
  if (fd == -1) return {kInvalidHandle, Error{errno == EISDIR ? EACCES : errno}};
  fd = aboveStandardDescriptors(fd);
  if (fd == -1) return {kInvalidHandle, Error{errno}};
  return {fd, {}};
}

// The new file's name: hidden, in the target's folder, and of one length whatever the target's,
// so that a long target name cannot make it too long.
std::string newFileName(const std::string& target, unsigned attempt) {
  const std::size_t slash = target.rfind('/');
  std::string name = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  name += ".morva-view-" + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".new";
  return name;
}

}  // namespace

NewFile createNewFile(const std::string& path) {
  NewFile file;
  struct stat info {};
  const bool exists = stat(path.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) {
    file.error = Error{errno};
    return file;
  }
  struct stat link {};
  const bool dangling = !exists && lstat(path.c_str(), &link) == 0;
  if ((exists && !S_ISREG(info.st_mode)) || dangling) {
    // A device or a pipe takes the text as it comes; a link to nowhere makes its file there.
    const OpenResult direct = openForWriting(path, exists ? 0 : O_CREAT);
    file.handle = direct.handle;
    file.error = direct.error;
    return file;
  }
  // A link is replaced at the file it leads to, so that the link stays.
  std::string target = path;
  if (exists && lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    if (char* resolved = realpath(path.c_str(), nullptr)) {
      target = resolved;
      std::free(resolved);
    }
  }
  if (exists) {
    // Held as an overwrite would hold it: a file this process may not write is refused, and so is
    // one that another program writes meanwhile.
    const OpenResult held = openForWriting(target, 0);
    Error error = held.error;
    if (!error) error = holdExclusively(static_cast<int>(held.handle));
    if (error) {
      if (!held.error) close(static_cast<int>(held.handle));
      file.error = error;
      return file;
    }
    file.held = held.handle;
  }
  OpenResult made;
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    file.temporary = newFileName(target, attempt);
    made = openForWriting(file.temporary, O_CREAT | O_EXCL);
    if (made.error.code != EEXIST) break;
  }
  if (made.error) {
    file.temporary.clear();
    if (exists && (made.error.code == EACCES || made.error.code == EPERM)) {
      // A folder in which nothing may be made, holding a file that may be written: the file is
      // written in place, as it always could be, only not atomically.
      file.handle = file.held;
      file.held = kInvalidHandle;
      file.error = truncateAt(file.handle, 0);
      if (file.error) {
        close(static_cast<int>(file.handle));
        file.handle = kInvalidHandle;
      }
      return file;
    }
    if (file.held != kInvalidHandle) close(static_cast<int>(file.held));
    file.held = kInvalidHandle;
    file.error = made.error;
    return file;
  }
  if (exists) {
    // The replaced file's permissions and, where this process may give them, its owners.
    const int fd = static_cast<int>(made.handle);
    fchmod(fd, info.st_mode & 07777);
    if (info.st_uid != geteuid() || info.st_gid != getegid()) {
      [[maybe_unused]] const int owned = fchown(fd, info.st_uid, info.st_gid);
    }
  }
  file.handle = made.handle;
  file.target = target;
  return file;
}

Error finishNewFile(NewFile& file, bool complete) {
  Error error;
  if (file.handle != kInvalidHandle) {
    // On disk before it takes the name, so that no crash can leave the target empty.
    if (complete && !file.target.empty() && fsync(static_cast<int>(file.handle)) != 0 &&
        errno != EINVAL) {
      error = Error{errno};
    }
    const Error closed = closeFile(file.handle);
    if (!error) error = closed;
    file.handle = kInvalidHandle;
  }
  if (!file.target.empty()) {
    if (complete && !error && rename(file.temporary.c_str(), file.target.c_str()) != 0)
      error = Error{errno};
    if (!complete || error) unlink(file.temporary.c_str());
    file.target.clear();
  }
  if (file.held != kInvalidHandle) {
    close(static_cast<int>(file.held));
    file.held = kInvalidHandle;
  }
  return error;
}

}  // namespace platform
