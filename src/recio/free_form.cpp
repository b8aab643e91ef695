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
  explicit ValueScanner(RecordReader& reader) : r_(reader) {}

  std::string_view rec() const { return r_.record(); }
  bool atEnd() const { return r_.position >= rec().size(); }
  char current() const { return rec()[r_.position]; }

  void skipBlanksOnLine() {
    while (!atEnd() && isBlankOrTab(current())) ++r_.position;
  }

  /// Passes over blanks, tabs and empty records; false at end of file.
  bool findValue() {
    for (;;) {
      skipBlanksOnLine();
      if (!atEnd()) return true;
      if (!r_.next()) return false;
    }
  }

  std::string_view takeToken() {
    const std::size_t start = r_.position;
    while (!atEnd() && !endsToken(current())) ++r_.position;
    return rec().substr(start, r_.position - start);
  }

  /// A sign and digits (possibly none) followed by an asterisk form a repeat count.
  /// Returns kNone with `hasCount` set when one was consumed.
  ErrorCode repeatCount(bool& hasCount) {
    hasCount = false;
    const std::string_view line = rec();
    std::size_t i = r_.position;
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
    std::uint64_t count = 0;
    bool anyDigit = false;
    while (i < line.size() && isDigit(line[i])) {
      anyDigit = true;
      // A count too large for 32 bits has no meaning of its own; it stays large.
      if (count < (1u << 31)) count = count * 10 + static_cast<unsigned>(line[i] - '0');
      ++i;
    }
    if (i >= line.size() || line[i] != '*') return ErrorCode::kNone;
    if (!anyDigit || negative || count == 0) return ErrorCode::kIO07;
    r_.position = i + 1;
    hasCount = true;
    return ErrorCode::kNone;
  }

  /// A complex constant after its opening parenthesis; well formed it is still no
  /// number, so the outcome is always an error.
  ReadOutcome complexConstant() {
    ++r_.position;
    skipBlanksOnLine();
    if (ErrorCode e = convertReal(takeToken()).error; e != ErrorCode::kNone) return {e};
    if (!continueOnNextRecord()) return {ErrorCode::kIO09, kEndOfFile};
    if (atEnd() || current() != ',') return {ErrorCode::kIO07};
    ++r_.position;
    if (!continueOnNextRecord()) return {ErrorCode::kIO09, kEndOfFile};
    if (ErrorCode e = convertReal(takeToken()).error; e != ErrorCode::kNone) return {e};
    skipBlanksOnLine();
    if (atEnd() || current() != ')') return {ErrorCode::kIO07};
    return {ErrorCode::kIO11};
  }

  /// Blanks, and the next record when this one is used up.
  bool continueOnNextRecord() {
    skipBlanksOnLine();
    if (!atEnd()) return true;
    if (!r_.next()) return false;
    skipBlanksOnLine();
    return true;
  }

  template <class Target>
  ReadOutcome run(Target& target) {
    if (!r_.next() || !findValue()) return {ErrorCode::kIO09, kEndOfFile};
    bool hasCount = false;
    if (ErrorCode e = repeatCount(hasCount); e != ErrorCode::kNone) return {e};
    if (hasCount && nullAfterCount()) return {};
    return value(target);
  }

  /// After a repeat count, a blank, a comma or the record's end make a null value; the
  /// blank or comma is used up with it.
  bool nullAfterCount() {
    if (atEnd()) return true;
    if (current() != ' ' && current() != ',') return false;
    ++r_.position;
    return true;
  }

  /// The value at the current character: a number for the target, a null value, or a form
  /// that a number refuses.
  template <class Target>
  ReadOutcome value(Target& target) {
    const char c = current();
    if (c == '/') return {};
    if (c == ',') {
      ++r_.position;
      return {};
    }
    if (startsLogicalOrCharacter()) return {ErrorCode::kIO11};
    if (c == '(') return complexConstant();
    if (c == '.' || c == '+' || c == '-' || isDigit(c)) return number(target);
    return {ErrorCode::kIO07};
  }

  /// A letter T or F, a quote, or a point before T or F: a logical or character value.
  bool startsLogicalOrCharacter() const {
    const char c = current();
    if (isLogicalLetter(c) || c == '\'') return true;
    const std::size_t n = r_.position + 1;
    return c == '.' && n < rec().size() && isLogicalLetter(rec()[n]);
  }

  ReadOutcome number(std::int32_t& target) {
    const IntegerConversion v = convertInteger(takeToken());
    if (v.error != ErrorCode::kNone) return {v.error};
    target = v.value;
    return {};
  }

  ReadOutcome number(double& target) {
    const RealConversion v = convertReal(takeToken());
    if (v.error != ErrorCode::kNone) return {v.error};
    target = v.value;
    return {};
  }

 private:
  RecordReader& r_;
};

}  // namespace

ReadOutcome readFreeFormValue(RecordReader& reader, std::int32_t& target) {
  return ValueScanner(reader).run(target);
}

ReadOutcome readFreeFormValue(RecordReader& reader, double& target) {
  return ValueScanner(reader).run(target);
}

}  // namespace recio
