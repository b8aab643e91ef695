// One free-form read statement with one target, over a record reader.
#pragma once

#include <cstdint>
#include <string_view>

#include "recio/error_code.h"
#include "recio/record_reader.h"

namespace recio {

/// kNone when the target was assigned or deliberately left unchanged (a null value or a
/// slash); otherwise the code to raise, with its argument, and the target untouched.
struct ReadOutcome {
  ErrorCode error = ErrorCode::kNone;
  std::string_view argument{};
};

ReadOutcome readFreeFormValue(RecordReader& reader, std::int32_t& target);
ReadOutcome readFreeFormValue(RecordReader& reader, double& target);

}  // namespace recio
