// What the web platform files share: the host's imports and the error codes. The host (a page
// or a runner in front of the module) serves files, the console and the environment through the
// few functions of the import module "morva" declared here; every argument and result is a
// 32-bit integer. Included by the *_web.cpp files only.
#pragma once

#include "platform/platform.h"

#include <cstdint>

namespace platform::web {

// The error codes the host returns, negated, in place of a count or a handle. The numbers are
// the host's and this file's alone; the texts are in file_web.cpp.
enum Code : int {
  kNoEntry = 2,        // no such file, or a folder on the way is missing
  kInterruptCode = 4,  // a keyboard interrupt ended the read
  kInputOutput = 5,    // the host's own output failed
  kBadHandle = 9,
  kDenied = 13,    // read-only, a folder, or held open for writing already
  kIsFolder = 21,  // a read or write of a folder
  kInvalid = 22,
  kTooMany = 24,
  kTooLarge = 27,
  kNoSpace = 28,  // the full device
  kReadOnlySystem = 30,
  kBrokenPipe = 32,
};

// The bits of a handle's or a name's description.
enum Kind : int {
  kExists = 1,     // a name that denotes something; a handle that is open
  kDevice = 2,     // a character device (the console, the null and full devices)
  kFolder = 4,     // names only
  kWritable = 8,   // names only
  kTerminal = 16,  // handles only
};

// The open modes the host knows.
enum Mode : int {
  kReadOnly = 0,
  kReadWrite = 1,  // created when missing; a regular file is held exclusively while open
};

// A handle as the host numbers it: -1, which names nothing there, for a value beyond its range.
inline std::int32_t toHostHandle(Handle handle) {
  return handle >= 0 && handle <= INT32_MAX ? static_cast<std::int32_t>(handle) : -1;
}

// Whom to tell of a keyboard interrupt, and whom to ask whether one is waiting to be reported
// (set by installInterruptHandlers, console_web.cpp): the host delivers an interrupt only as the
// answer to a read, so the reads (handles_web.cpp) report it.
extern void (*interruptCallback)();
extern bool (*interruptPendingQuery)();

}  // namespace platform::web

#define MORVA_WEB_IMPORT(name) __attribute__((import_module("morva"), import_name(name)))

extern "C" {
// Reads up to `size` bytes into `buffer`: the count, 0 at end of data, or a negated code.
MORVA_WEB_IMPORT("read")
std::int32_t morva_read(std::int32_t handle, void* buffer, std::int32_t size);
// Writes `size` bytes: the count taken (less is a short write), or a negated code.
MORVA_WEB_IMPORT("write")
std::int32_t morva_write(std::int32_t handle, const void* data, std::int32_t size);
// Opens the file named by the UTF-8 `name` in the given mode: a handle, or a negated code.
MORVA_WEB_IMPORT("open")
std::int32_t morva_open(const char* name, std::int32_t length, std::int32_t mode);
// Closes a handle: 0 or a negated code.
MORVA_WEB_IMPORT("close") std::int32_t morva_close(std::int32_t handle);
// Sets the position of a regular file to `offset` and cuts it there: 0 or a negated code.
MORVA_WEB_IMPORT("truncate") std::int32_t morva_truncate(std::int32_t handle, std::int32_t offset);
// Gives the regular file named `from` the name `to` in one step, in place of a file of that name
// (an open handle keeps what it holds): 0 or a negated code.
MORVA_WEB_IMPORT("rename")
std::int32_t morva_rename(const char* from, std::int32_t fromLength, const char* to,
                          std::int32_t toLength);
// Removes the regular file `name`: 0 or a negated code.
MORVA_WEB_IMPORT("remove") std::int32_t morva_remove(const char* name, std::int32_t length);
// The Kind bits of an open handle (0: not open).
MORVA_WEB_IMPORT("handle_kind") std::int32_t morva_handle_kind(std::int32_t handle);
// The Kind bits of what a name denotes (0: nothing).
MORVA_WEB_IMPORT("path_kind") std::int32_t morva_path_kind(const char* name, std::int32_t length);
// Copies the current folder's absolute name into `buffer` as far as it fits; returns its length.
MORVA_WEB_IMPORT("cwd") std::int32_t morva_cwd(char* buffer, std::int32_t size);
// Copies the environment, "NAME=value" entries each ended by a NUL, in order, into `buffer` as
// far as it fits; returns the length of the whole.
MORVA_WEB_IMPORT("environment") std::int32_t morva_environment(char* buffer, std::int32_t size);
// Tells the host that the program asks to end with `status`; the module then traps.
MORVA_WEB_IMPORT("exit") void morva_exit(std::int32_t status);
}

#undef MORVA_WEB_IMPORT
