// Processor faults on Windows, and the last-resort report with the message box it may show.
// The exception filter and all it calls run on the faulting thread after a fault: they allocate
// nothing and take no lock, and put their text together in fixed buffers.
#include "platform/platform.h"

#include "platform/fault_text.h"
#include "platform/win32_private.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <iterator>
#include <utility>

namespace platform {

using win32::toNative;

namespace {

// The standard error handle as start-up validated it (installFaultHandlers). Never the one
// GetStdHandle gives now: a value that named nothing at start-up may since have been given to
// one of the program's own files, and a diagnostic must not end up inside the coordinates.
HANDLE reportHandle = INVALID_HANDLE_VALUE;

void writeToStandardError(std::string_view text) {
  HANDLE error = reportHandle;
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
  DWORD mode = 0;
  if (!win32::isAscii(text.data(), text.size()) && GetConsoleMode(error, &mode)) {
    win32::writeToConsole(error, text.data(), text.size());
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
  // without a display answers -1. The title names the program, so that a box from a scheduled
  // task or a shortcut tells which program speaks.
  const int answer = MessageBoxW(nullptr, static_cast<const wchar_t*>(text), win32::programName(),
                                 MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
  return answer > 0 ? 1 : 0;
}

// How long a run with nowhere to write waits for its message box to be clicked: enough to read a
// few lines, short enough that an unattended run ends.
constexpr DWORD kMessageBoxSeconds = 60;

std::atomic<int> faultDepth{0};
std::atomic<void (*)(ProcessorFault)> faultCallback{nullptr};
std::atomic<void (*)()> settleCallback{nullptr};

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

// A refused access names the address it tried; any other fault the instruction's.
std::uintptr_t faultAddress(const EXCEPTION_RECORD& record) {
  if ((record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION ||
       record.ExceptionCode == EXCEPTION_IN_PAGE_ERROR) &&
      record.NumberParameters >= 2) {
    return static_cast<std::uintptr_t>(record.ExceptionInformation[1]);
  }
  return reinterpret_cast<std::uintptr_t>(record.ExceptionAddress);
}

// The general registers of the faulting thread; returns its stack pointer, 0 where not known.
std::uintptr_t addRegisters(FaultText& text, [[maybe_unused]] const CONTEXT& c) {
#if defined(_M_X64) || defined(__x86_64__)
  const std::pair<const char*, DWORD64> registers[] = {
      {"rax", c.Rax}, {"rbx", c.Rbx}, {"rcx", c.Rcx},   {"rdx", c.Rdx}, {"rsi", c.Rsi},
      {"rdi", c.Rdi}, {"rbp", c.Rbp}, {"rsp", c.Rsp},   {"r8", c.R8},   {"r9", c.R9},
      {"r10", c.R10}, {"r11", c.R11}, {"r12", c.R12},   {"r13", c.R13}, {"r14", c.R14},
      {"r15", c.R15}, {"rip", c.Rip}, {"efl", c.EFlags}};
  for (const auto& [name, value] : registers) text.reg(name, value);
  text.endRegisters();
  return static_cast<std::uintptr_t>(c.Rsp);
#elif defined(_M_IX86) || defined(__i386__)
  const std::pair<const char*, DWORD> registers[] = {
      {"eax", c.Eax}, {"ebx", c.Ebx}, {"ecx", c.Ecx}, {"edx", c.Edx}, {"esi", c.Esi},
      {"edi", c.Edi}, {"ebp", c.Ebp}, {"esp", c.Esp}, {"eip", c.Eip}, {"efl", c.EFlags}};
  for (const auto& [name, value] : registers) text.reg(name, value);
  text.endRegisters();
  return static_cast<std::uintptr_t>(c.Esp);
#else
  text.add("  (not known on this system)\n");
  text.endRegisters();
  return 0;
#endif
}

// The top of the stack: the words just above the stack pointer. The pointer may be anything
// after a fault (a corrupted frame, a stack switched by hand), so the words are copied by a
// call that answers a failure where a plain read would fault again; the dump ends at the
// first word that cannot be read.
void addStackWords(FaultText& text, std::uintptr_t sp) {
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
}

[[noreturn]] void lastResortReport(const EXCEPTION_POINTERS* pointers, bool nested) {
  const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
  // Not on the stack: after a stack overflow little of it is left for the report.
  static FaultText text;
  text.clear();
  text.add(nested ? "processor fault while a fault was reported: " : "processor fault: ");
  text.add(exceptionName(record.ExceptionCode));
  text.add(" (exception ");
  text.hex(record.ExceptionCode, 8);
  text.add(") at address ");
  text.address(faultAddress(record));
  text.add(", instruction at ");
  text.address(reinterpret_cast<std::uintptr_t>(record.ExceptionAddress));
  text.add("\nregisters:\n");
  std::uintptr_t sp = addRegisters(text, *pointers->ContextRecord);
  writeRaw(reportHandle, text.data(), text.size());
  text.clear();
  sp &= ~static_cast<std::uintptr_t>(sizeof(std::uintptr_t) - 1);
  if (sp != 0) {
    addStackWords(text, sp);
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
  // First, on every way out: the file write the fault interrupted is finished, since the
  // last-resort report ends the process without closing the files. Nothing here can be
  // interrupted from outside: a console event runs on a thread of its own and only sets a flag.
  if (void (*settle)() = settleCallback.load()) settle();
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

void installFaultHandlers(Handle errorHandle, void (*onFault)(ProcessorFault), void (*settle)()) {
  reportHandle = toNative(errorHandle);
  faultCallback.store(onFault);
  settleCallback.store(settle);
  // Room on the stack for the report after a stack overflow has used up the guard page.
  ULONG guarantee = 64 * 1024;
  SetThreadStackGuarantee(&guarantee);
  SetUnhandledExceptionFilter(onUnhandledException);
}

}  // namespace platform
