// The console in the web build: whether a handle is a terminal, and the keyboard interrupt,
// which the host delivers as the result of the read it cut short.
#include "platform/platform.h"
#include "platform/web_private.h"

namespace platform {

namespace web {

void (*interruptCallback)() = nullptr;
bool (*interruptPendingQuery)() = nullptr;

}  // namespace web

const int kInterrupted = web::kInterruptCode;
const bool kTerminalEndsLinesWithLf = true;

bool isTerminal(Handle handle) {
  return (morva_handle_kind(web::toHostHandle(handle)) & web::kTerminal) != 0;
}

// The host has no signals: an interrupt can only arrive as the answer to a read, and is
// reported through the callback then, as a signal handler would have reported it.
void installInterruptHandlers(void (*onInterrupt)(), bool (*isPending)()) {
  web::interruptCallback = onInterrupt;
  web::interruptPendingQuery = isPending;
}

}  // namespace platform
