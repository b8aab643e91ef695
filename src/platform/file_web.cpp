// Files in the web build: the host keeps them in its memory and serves open, close, cut and
// inspect; here are the error texts, the same words as on the other platforms.
#include "platform/platform.h"
#include "platform/web_private.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

namespace {

std::int32_t hostLength(const std::string& text) {
  return text.size() > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(text.size());
}

// Names the host could not take whole are no names at all.
bool tooLong(const std::string& path) { return path.size() > INT32_MAX; }

}  // namespace

std::string errorText(Error error) {
  char buffer[64];
  return std::string(errorText(error, buffer));
}

std::string_view errorText(Error error, std::span<char> buffer) {
  switch (error.code) {
    case web::kNoEntry:
      return "No such file or directory";
    case web::kDenied:
      return "Permission denied";
    case web::kTooMany:
      return "Too many open files";
    case web::kReadOnlySystem:
      return "Read-only file system";
    case web::kNoSpace:
      return "No space left on device";
    case web::kBadHandle:
      return "Bad file descriptor";
    case web::kBrokenPipe:
      return "Broken pipe";
    case web::kInterruptCode:
      return "Interrupted system call";
    case web::kInputOutput:
      return "Input/output error";
    case web::kIsFolder:
      return "Is a directory";
    case web::kInvalid:
      return "Invalid argument";
    case web::kTooLarge:
      return "File too large";
    default:
      break;
  }
  if (buffer.empty()) return {};
  const int length = std::snprintf(buffer.data(), buffer.size(), "Unknown error %d", error.code);
  if (length < 0) return {};
  const auto size = static_cast<std::size_t>(length);
  return {buffer.data(), size < buffer.size() ? size : buffer.size() - 1};
}

bool isBrokenPipe(Error error) { return error.code == web::kBrokenPipe; }

OpenResult openFile(const std::string& path, Access access) {
  if (tooLong(path)) return {kInvalidHandle, Error{web::kNoEntry}};
  const std::int32_t mode = access == Access::ReadOnly ? web::kReadOnly : web::kReadWrite;
  const std::int32_t handle = morva_open(path.c_str(), hostLength(path), mode);
  if (handle < 0) return {kInvalidHandle, Error{-handle}};
  return {handle, {}};
}

Error closeFile(Handle handle) {
  const std::int32_t host =
      handle >= 0 && handle <= INT32_MAX ? static_cast<std::int32_t>(handle) : -1;
  const std::int32_t result = morva_close(host);
  return result < 0 ? Error{-result} : Error{};
}

Error truncateAt(Handle handle, std::uint64_t offset) {
  if (offset > INT32_MAX) return Error{web::kTooLarge};
  const std::int32_t host =
      handle >= 0 && handle <= INT32_MAX ? static_cast<std::int32_t>(handle) : -1;
  const std::int32_t result = morva_truncate(host, static_cast<std::int32_t>(offset));
  return result < 0 ? Error{-result} : Error{};
}

// The web build has no fault handler (a trap ends the module at once), so nothing ever goes back
// on a write, the one use of a position set apart from a cut.
Error seekTo(Handle, std::uint64_t) { return Error{web::kInvalid}; }

// The host's files are removed by no one while a run holds them.
bool hasLostItsName(Handle) { return false; }

bool backslashSeparatesFolders() { return false; }

PathInfo inspectPath(const std::string& path) {
  PathInfo result;
  if (tooLong(path)) return result;
  const std::int32_t kind = morva_path_kind(path.c_str(), hostLength(path));
  result.exists = (kind & web::kExists) != 0;
  result.isCharDevice = (kind & web::kDevice) != 0;
  result.isDirectory = (kind & web::kFolder) != 0;
  result.writable = (kind & web::kWritable) != 0;
  return result;
}

std::optional<std::string> absolutePath(const std::string& path) {
  if (path.empty()) return std::nullopt;
  if (path.front() == '/') return path;
  std::string result(256, '\0');
  for (;;) {
    const std::int32_t length = morva_cwd(result.data(), hostLength(result));
    if (length <= 0) return std::nullopt;
    const auto size = static_cast<std::size_t>(length);
    if (size <= result.size()) {
      result.resize(size);
      break;
    }
    result.assign(size, '\0');
  }
  if (result.back() != '/') result += '/';
  result += path;
  return result;
}

namespace {

// The new file's name: hidden, in the target's folder, and of one length whatever the target's.
std::string newFileName(const std::string& target, unsigned attempt) {
  const std::size_t slash = target.rfind('/');
  std::string name = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  return name + ".morva-view-" + std::to_string(attempt) + ".new";
}

}  // namespace

NewFile createNewFile(const std::string& path) {
  NewFile file;
  if (tooLong(path)) {
    file.error = Error{web::kNoEntry};
    return file;
  }
  const PathInfo info = inspectPath(path);
  if (info.isCharDevice) {
    const OpenResult opened = openFile(path, Access::ReadWrite);
    file.handle = opened.handle;
    file.error = opened.error;
    return file;
  }
  if (info.exists) {
    // Held as an overwrite would hold it: a read-only file is refused, and so is one that is
    // held for writing already.
    const OpenResult held = openFile(path, Access::ReadWrite);
    if (held.error) {
      file.error = held.error;
      return file;
    }
    file.held = held.handle;
  }
  OpenResult made;
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    file.temporary = newFileName(path, attempt);
    if (inspectPath(file.temporary).exists) continue;
    made = openFile(file.temporary, Access::ReadWrite);
    break;
  }
  if (made.handle == kInvalidHandle) {
    if (file.held != kInvalidHandle) closeFile(file.held);
    file.held = kInvalidHandle;
    file.temporary.clear();
    file.error = made.error ? made.error : Error{web::kDenied};
    return file;
  }
  file.handle = made.handle;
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
    const std::int32_t from = hostLength(file.temporary);
    if (complete && !error) {
      const std::int32_t result =
          morva_rename(file.temporary.c_str(), from, file.target.c_str(), hostLength(file.target));
      if (result < 0) error = Error{-result};
    }
    if (!complete || error) morva_remove(file.temporary.c_str(), from);
    file.target.clear();
  }
  if (file.held != kInvalidHandle) {
    closeFile(file.held);
    file.held = kInvalidHandle;
  }
  return error;
}

}  // namespace platform
