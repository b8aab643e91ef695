// Start-up, the fault and interrupt handlers, and the orderly end of a run.
#include "recio/program.h"

#include <cstdlib>
#include <exception>
#include <new>

#include "platform/platform.h"
#include "recio/file_stream.h"
#include "recio/standard_handle.h"
#include "recio/statement.h"
#include "recio/unit.h"

namespace recio {
namespace {

void onInterrupt() {
  RunFlags& flags = runFlags();
  if (flags.inStatement.load()) flags.interruptPending.store(true);
}

bool isInterruptPending() { return runFlags().interruptPending.load(); }

[[noreturn]] void terminate(bool releaseMemory = true) {
  runFlags().reportingOrEnding = true;
  runFlags().inStatement = false;
  runFlags().interruptPending = false;
  closeAllUnits(releaseMemory);
  platform::holdOwnConsoleWindow();
  platform::exitProcess(runFlags().failureReported ? 1 : 0);
}

// A refused access, an undefined instruction or an integer division by zero ends the run
// from the fault handler itself, on its own stack. Nothing lies between the main program
// and its recovery point that needs unwinding (the normal end goes straight to the
// termination too), so reaching that point means: one line, the units closed, the exit.
// Throwing from a signal handler is defined only for code built for asynchronous
// exceptions, and a jump back to the recovery point would resume ordinary code on state
// the fault left half-changed, skipping destructors the language says must run. Here only
// async-signal-safe work runs: the line is built in fixed buffers, the units are written
// out and closed by plain write and close requests, and nothing is allocated or freed
// (the units' memory is left to the end of the process: the fault may have come from
// inside the allocator). A fault while a line is written or the run ends comes back here
// with the flag set; returning hands it to the platform's last-resort report.
void onProcessorFault(platform::ProcessorFault fault) {
  if (runFlags().reportingOrEnding.exchange(true)) return;
  report(fault == platform::ProcessorFault::kIntegerDivide ? ErrorCode::kKO04 : ErrorCode::kCP01);
  terminate(false);
}

// Called by the C++ runtime's operator new when memory refuses a request of its own (the text
// of a name, say), before anything is thrown: the failure is reported while nothing is needed
// for it, so the line is there even when the throw that follows cannot be made.
void onMemoryRefused() {
  if (!runFlags().failureReported) report(ErrorCode::kMO02);
  throw MemoryRefused{};
}

// Unwinding needs memory for the exception; the C++ runtime keeps an emergency pool for
// when the heap is exhausted, but makes it with the first allocation of the process, and
// when even that failed, a throw ends in std::terminate. A failure already reported then
// ends the run as its recovery point would have; anything else keeps the runtime's abort.
[[noreturn]] void onTerminate() {
  if (runFlags().failureReported && !runFlags().reportingOrEnding.exchange(true)) terminate(false);
  std::abort();
}

}  // namespace

void endProgram() {
  // Between the main program and its recovery point lies nothing to unwind, so the
  // normal end goes straight to the termination that the recovery point would reach;
  // raising an exception on every run would cost nearly as much as writing one of the
  // two files.
  terminate();
}

void runProgram(void (*program)()) {
  platform::setFloatingPointEnvironment();
  // Take the standard handles before any file can be opened on a freed descriptor.
  standardHandle(platform::StdStream::Input);
  platform::installFaultHandlers(standardHandle(platform::StdStream::Error), &onProcessorFault,
                                 &settleInterruptedRequest);
  std::set_terminate(onTerminate);
  std::set_new_handler(onMemoryRefused);
  platform::installInterruptHandlers(&onInterrupt, &isInterruptPending);
  try {
    program();
  } catch (const Unwind&) {
  } catch (const std::bad_alloc&) {
    if (!runFlags().failureReported) report(ErrorCode::kMO02);
  }
  terminate();
}

}  // namespace recio
