// The free-form value syntax: repeat counts, null values, slash, numbers, and the
// logical, character and complex forms that a numeric target refuses.
#include "recio/free_form.h"

#include "recio/convert.h"

namespace recio {
namespace {

constexpr std::string_view kEndOfFile = "end of file";

bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLogicalLetter(char c) { return c == 'T' || c == 'F' || c == 't' || c == 'f'; }
bool endsToken(char c) { return c == ' ' || c == '\t' || c == ',' || c == '/' || c == ')'; }

/// Finds and converts the one value a read statement asks for, across records if need be.
class ValueScanner {
 public:
  explicit ValueScanner(RecordReader& reader) : reader_(reader) {}

  std::string_view record() const { return reader_.record(); }
  bool atEnd() const { return reader_.position >= record().size(); }
  char current() const { return record()[reader_.position]; }

  void skipBlanksOnLine() {
    while (!atEnd() && isBlankOrTab(current())) ++reader_.position;
  }

  /// Passes over blanks, tabs and empty records; false at end of file.
  bool findValue() {
    for (;;) {
      skipBlanksOnLine();
      if (!atEnd()) return true;
      if (!reader_.next()) return false;
    }
  }

  std::string_view takeToken() {
    const std::size_t start = reader_.position;
    while (!atEnd() && !endsToken(current())) ++reader_.position;
    return record().substr(start, reader_.position - start);
  }

  /// A sign and digits (possibly none) followed by an asterisk form a repeat count.
  /// Returns kNone with `hasCount` set when one was consumed.
  ErrorCode repeatCount(bool& hasCount) {
    hasCount = false;
    const std::string_view line = record();
    std::size_t at = reader_.position;
    bool negative = false;
    if (at < line.size() && (line[at] == '+' || line[at] == '-')) negative = line[at++] == '-';
    std::uint64_t count = 0;
    bool anyDigit = false;
    while (at < line.size() && isDigit(line[at])) {
      anyDigit = true;
      // A count too large for 32 bits has no meaning of its own; it stays large.
      if (count < (1u << 31)) count = count * 10 + static_cast<unsigned>(line[at] - '0');
      ++at;
    }
    if (at >= line.size() || line[at] != '*') return ErrorCode::kNone;
    if (!anyDigit || negative || count == 0) return ErrorCode::kIO07;
    reader_.position = at + 1;
    hasCount = true;
    return ErrorCode::kNone;
  }

  /// A complex constant after its opening parenthesis; well formed it is still no
  /// number, so the outcome is always an error.
  ReadOutcome complexConstant() {
    ++reader_.position;
    skipBlanksOnLine();
    if (ErrorCode error = convertReal(takeToken()).error; error != ErrorCode::kNone) return {error};
    if (!continueOnNextRecord()) return {ErrorCode::kIO09, kEndOfFile};
    if (atEnd() || current() != ',') return {ErrorCode::kIO07};
    ++reader_.position;
    if (!continueOnNextRecord()) return {ErrorCode::kIO09, kEndOfFile};
    if (ErrorCode error = convertReal(takeToken()).error; error != ErrorCode::kNone) return {error};
    skipBlanksOnLine();
    if (atEnd() || current() != ')') return {ErrorCode::kIO07};
    return {ErrorCode::kIO11};
  }

  /// Blanks, and the next record when this one is used up.
  bool continueOnNextRecord() {
    skipBlanksOnLine();
    if (!atEnd()) return true;
    if (!reader_.next()) return false;
    skipBlanksOnLine();
    return true;
  }

  template <class Target>
  ReadOutcome run(Target& target) {
    if (!reader_.next() || !findValue()) return {ErrorCode::kIO09, kEndOfFile};
    bool hasCount = false;
    if (ErrorCode error = repeatCount(hasCount); error != ErrorCode::kNone) return {error};
    if (hasCount && nullAfterCount()) return {};
    return value(target);
  }

  /// After a repeat count, a blank, a comma or the record's end make a null value; the
  /// blank or comma is used up with it.
  bool nullAfterCount() {
    if (atEnd()) return true;
    if (current() != ' ' && current() != ',') return false;
    ++reader_.position;
    return true;
  }

  /// The value at the current character: a number for the target, a null value, or a form
  /// that a number refuses.
  template <class Target>
  ReadOutcome value(Target& target) {
    const char first = current();
    if (first == '/') return {};
    if (first == ',') {
      ++reader_.position;
      return {};
    }
    if (startsLogicalOrCharacter()) return {ErrorCode::kIO11};
    if (first == '(') return complexConstant();
    if (first == '.' || first == '+' || first == '-' || isDigit(first)) return number(target);
    return {ErrorCode::kIO07};
  }

  /// A letter T or F, a quote, or a point before T or F: a logical or character value.
  bool startsLogicalOrCharacter() const {
    const char first = current();
    if (isLogicalLetter(first) || first == '\'') return true;
    const std::size_t second = reader_.position + 1;
    return first == '.' && second < record().size() && isLogicalLetter(record()[second]);
  }

  ReadOutcome number(std::int32_t& target) {
    const IntegerConversion converted = convertInteger(takeToken());
    if (converted.error != ErrorCode::kNone) return {converted.error};
    target = converted.value;
    return {};
  }

  ReadOutcome number(double& target) {
    const RealConversion converted = convertReal(takeToken());
    if (converted.error != ErrorCode::kNone) return {converted.error};
    target = converted.value;
    return {};
  }

 private:
  RecordReader& reader_;
};

}  // namespace

ReadOutcome readFreeFormValue(RecordReader& reader, std::int32_t& target) {
  return ValueScanner(reader).run(target);
}

ReadOutcome readFreeFormValue(RecordReader& reader, double& target) {
  return ValueScanner(reader).run(target);
}

}  // namespace recio
