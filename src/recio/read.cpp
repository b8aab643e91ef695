// Free-form reads: records from the console input, then one value from them.
#include "recio/read.h"

#include "recio/console.h"
#include "recio/error.h"
#include "recio/free_form.h"
#include "recio/statement.h"

namespace recio {
namespace {

template <class Target>
void readStatement(Target& target) {
  runStatement([&] {
    const ReadOutcome outcome = readFreeFormValue(consoleInputReader(), target);
    if (outcome.error != ErrorCode::kNone) raiseIoError(outcome.error, outcome.argument);
  });
}

}  // namespace

void readInteger(std::int32_t& target) { readStatement(target); }
void readReal(double& target) { readStatement(target); }

}  // namespace recio
