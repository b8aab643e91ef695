// Interpretation of a record layout: fields, literals, skips, record ends, groups.
#include "recio/write.h"

#include <cstring>

#include "recio/console.h"
#include "recio/error.h"
#include "recio/render.h"
#include "recio/statement.h"

namespace recio {
namespace {

class Writer {
 public:
  Writer(Unit& unit, Layout layout, std::span<const Value> values)
      : unit_(unit), layout_(layout), values_(values), record_(unit.recordBuffer.get()) {}

  void run() {
    if (unit_.action == Action::kRead) raiseIoError(ErrorCode::kIO30);
    std::memset(record_, ' ', unit_.recordLength);
    std::size_t start = 0;
    while (interpret(start, layout_.size())) {
      // End of layout: stop when the values are used up, else revert.
      if (next_ == values_.size()) break;
      if (!fieldInterpreted_) raiseIoError(ErrorCode::kFM19);
      fieldInterpreted_ = false;
      endRecord();
      start = reversionPoint();
    }
    endRecord();
  }

 private:
  /// Interprets items [begin, end); false when a field found no value left.
  bool interpret(std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      const FormatItem& item = layout_[i];
      switch (item.kind) {
        case ItemKind::kLiteral:
          store(item.text.data(), item.text.size());
          break;
        case ItemKind::kSkip:
          position_ += item.count;
          break;
        case ItemKind::kInteger:
        case ItemKind::kFixed:
        case ItemKind::kExponent:
          for (std::uint32_t r = 0; r < item.count; ++r) {
            if (!field(item)) return false;
          }
          break;
        case ItemKind::kRecordEnd:
          for (std::uint32_t r = 0; r < item.count; ++r) endRecord();
          break;
        case ItemKind::kNoAdvance:
          noAdvance_ = true;
          break;
        case ItemKind::kGroupBegin: {
          const std::size_t close = matchingEnd(i);
          for (std::uint32_t r = 0; r < item.count; ++r) {
            if (!interpret(i + 1, close)) return false;
          }
          i = close;
          break;
        }
        case ItemKind::kGroupEnd:
          break;
      }
    }
    return true;
  }

  bool field(const FormatItem& item) {
    if (next_ == values_.size()) return false;
    if (position_ + item.width > unit_.recordLength) raiseIoError(ErrorCode::kIO27);
    const Value& value = values_[next_];
    const bool integerField = item.kind == ItemKind::kInteger;
    if (integerField != (value.kind == Value::Kind::kInteger)) raiseIoError(ErrorCode::kIO10);
    char* out = record_ + position_;
    if (item.kind == ItemKind::kInteger) {
      renderInteger(value.integer, item.width, item.digits, out);
    } else if (item.kind == ItemKind::kFixed) {
      renderFixed(value.real, item.width, item.digits, out);
    } else {
      renderExponent(value.real, item.width, item.digits, out);
    }
    advance(item.width);
    ++next_;
    fieldInterpreted_ = true;
    return true;
  }

  void store(const char* text, std::size_t length) {
    if (position_ + length > unit_.recordLength) raiseIoError(ErrorCode::kIO27);
    std::memcpy(record_ + position_, text, length);
    advance(length);
  }

  void advance(std::uint64_t columns) {
    position_ += columns;
    if (position_ > highWater_) highWater_ = position_;
  }

  void endRecord() {
    const bool ended = !noAdvance_;
    noAdvance_ = false;
    const std::size_t length = static_cast<std::size_t>(highWater_);
    position_ = 0;
    highWater_ = 0;
    handOverRecord(unit_, record_, length, ended);
    // A record left open keeps its characters until the next write blank-fills.
    if (ended) std::memset(record_, ' ', length);
  }

  std::size_t matchingEnd(std::size_t open) const {
    int depth = 0;
    for (std::size_t i = open; i < layout_.size(); ++i) {
      if (layout_[i].kind == ItemKind::kGroupBegin) ++depth;
      if (layout_[i].kind == ItemKind::kGroupEnd && --depth == 0) return i;
    }
    return layout_.size();
  }

  /// The last group at the top level, with its repeat count, or the layout's start.
  std::size_t reversionPoint() const {
    std::size_t point = 0;
    int depth = 0;
    for (std::size_t i = 0; i < layout_.size(); ++i) {
      if (layout_[i].kind == ItemKind::kGroupBegin && depth++ == 0) point = i;
      if (layout_[i].kind == ItemKind::kGroupEnd) --depth;
    }
    return point;
  }

  Unit& unit_;
  Layout layout_;
  std::span<const Value> values_;
  char* record_;
  std::size_t next_ = 0;
  std::uint64_t position_ = 0;
  std::uint64_t highWater_ = 0;
  bool noAdvance_ = false;
  bool fieldInterpreted_ = false;
};

}  // namespace

void writeFormatted(Layout layout, std::span<const Value> values) {
  runStatement([&] { Writer(consoleOutputUnit(), layout, values).run(); });
}

void writeFormatted(std::int32_t unit, Layout layout, std::span<const Value> values) {
  runStatement([&] {
    Unit* target = findUnit(unit);
    if (!target || !target->connected) {
      raiseIoError(ErrorCode::kIO09, statusText(StreamStatus::kBadOperation));
    }
    Writer(*target, layout, values).run();
  });
}

}  // namespace recio
