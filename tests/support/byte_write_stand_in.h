// A stand-in for the platform's byte writes: one file in memory, whose writes, cuts and position
// requests a test can make fail as a file-size limit, a full disk, a failed cut or a handle with
// no position would, and inside whose requests it can run what a fault handler runs, the same on
// every system. The programs never use it: the platform layer sends its requests here only while
// a test holds a ByteWriteStandIn.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace support {

struct MemoryFile {
  std::string bytes;
  std::uint64_t position = 0;
  /// The size the file may reach, as a file-size limit: a write beyond it stores what fits (a
  /// short write), and one that finds no room at all stores nothing and fails with `noRoom`.
  std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
  platform::Error noRoom;
  platform::Error cutFails;    ///< when set, every cut fails with it and cuts nothing
  platform::Error noPosition;  ///< when set, the file is a pipe: writes go to its end, seeks
                               ///< and cuts fail with it
  /// Runs inside each request ("write", "cut" or "seek") once the request has changed the file,
  /// before its result reaches the caller: where a fault handler that interrupts it runs. Not
  /// for the requests made from inside it.
  std::function<void(const char* request)> inside;
  std::vector<std::string> requests;  ///< "write 7", "cut 7", "seek 0", in the order made
};

/// While it lives, every byte write, cut and position request of the process goes to `file`.
class ByteWriteStandIn {
 public:
  /// The handle to give the stream; any handle reaches the file.
  static constexpr platform::Handle kHandle = 1000;

  explicit ByteWriteStandIn(MemoryFile& file) {
    current() = &file;
    platform::byteWriteStandIn = &kRequests;
  }
  ~ByteWriteStandIn() {
    platform::byteWriteStandIn = nullptr;
    current() = nullptr;
  }
  ByteWriteStandIn(const ByteWriteStandIn&) = delete;
  ByteWriteStandIn& operator=(const ByteWriteStandIn&) = delete;

 private:
  static MemoryFile*& current() {
    static MemoryFile* file = nullptr;
    return file;
  }

  // Runs the file's `inside` for an outermost request only.
  static void reached(const char* request, std::uint64_t count) {
    static int depth = 0;
    MemoryFile& file = *current();
    file.requests.push_back(std::string(request) + " " + std::to_string(count));
    if (!file.inside || depth > 0) return;
    ++depth;
    file.inside(request);
    --depth;
  }

  static platform::IoResult write(platform::Handle, const void* data, std::size_t size) {
    MemoryFile& file = *current();
    if (file.noPosition) file.position = file.bytes.size();
    const std::uint64_t room = file.limit > file.position ? file.limit - file.position : 0;
    const auto stored = static_cast<std::size_t>(std::min<std::uint64_t>(size, room));
    if (size > 0 && stored == 0) {
      reached("write", 0);
      return {0, file.noRoom};
    }
    const auto at = static_cast<std::size_t>(file.position);
    if (file.bytes.size() < at + stored) file.bytes.resize(at + stored, '\0');
    file.bytes.replace(at, stored, static_cast<const char*>(data), stored);
    file.position += stored;
    reached("write", stored);
    return {stored, {}};
  }

  static platform::Error truncate(platform::Handle, std::uint64_t offset) {
    MemoryFile& file = *current();
    const platform::Error refused = file.noPosition ? file.noPosition : file.cutFails;
    if (!refused) {
      file.bytes.resize(static_cast<std::size_t>(offset), '\0');
      file.position = offset;
    }
    reached("cut", offset);
    return refused;
  }

  static platform::Error seek(platform::Handle, std::uint64_t offset) {
    MemoryFile& file = *current();
    if (!file.noPosition) file.position = offset;
    reached("seek", offset);
    return file.noPosition;
  }

  static constexpr platform::ByteWrites kRequests{&write, &truncate, &seek};
};

}  // namespace support
