// Free-form reads: records from the console input, then one value from them.
#include "recio/read.h"

#include "recio/console.h"
#include "recio/convert.h"
#include "recio/error.h"
#include "recio/free_form.h"
#include "recio/record_reader.h"
#include "recio/statement.h"

namespace recio {
namespace {

/// Reads one record into the unit's record buffer, by the unit's reading mode.
class ConsoleSource final : public RecordSource {
 public:
  explicit ConsoleSource(Unit& unit) : unit_(unit) {}

  std::size_t request(char* buffer, std::size_t size) override {
    return readRequest(unit_, buffer, size);
  }

 private:
  Unit& unit_;
};

struct ConsoleInput {
  Unit* unit = nullptr;
  RecordReader reader;
};

ConsoleInput& consoleInput() {
  static ConsoleInput input;
  if (!input.unit) {
    Unit& unit = consoleInputUnit();
    static ConsoleSource source(unit);
    // A device has no read buffer of its own; a file or pipe reads through one.
    const ReadingMode deviceMode =
        platform::kTerminalEndsLinesWithLf ? ReadingMode::kDeviceLf : ReadingMode::kDevice;
    input.reader = RecordReader(source, unit.device ? deviceMode : ReadingMode::kStream,
                                unit.recordBuffer.get(), unit.recordLength, unit.stream->buffer(),
                                unit.stream->capacity());
    input.unit = &unit;
  }
  return input;
}

template <class Target>
void readStatement(Target& target) {
  runStatement([&] {
    const ReadOutcome outcome = readFreeFormValue(consoleInput().reader, target);
    if (outcome.error != ErrorCode::kNone) raiseIoError(outcome.error, outcome.argument);
  });
}

}  // namespace

void readInteger(std::int32_t& target) { readStatement(target); }
void readReal(double& target) { readStatement(target); }

}  // namespace recio
