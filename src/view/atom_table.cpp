// Reads the eight atom records of "f01" from their fixed columns.
#include "view/atom_table.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

#include "geometry/f01_layout.h"
#include "text/library_bridge.h"
#include "view/element.h"
#include "view/message_text.h"

namespace view {
namespace {

namespace f01 = geometry::f01;

constexpr std::string_view kHeader = f01::kTableHeader;
constexpr std::size_t kRowWidth = f01::kRowWidth;

std::vector<std::string_view> splitRecords(std::string_view text) {
  std::vector<std::string_view> records;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view record = text.substr(0, end);
    if (!record.empty() && record.back() == '\r') record.remove_suffix(1);
    records.push_back(record);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return records;
}

std::string_view trimBlanks(std::string_view field) {
  std::size_t first = field.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  std::size_t last = field.find_last_not_of(' ');
  return field.substr(first, last - first + 1);
}

std::string_view trimTrailingBlanks(std::string_view field) {
  std::size_t last = field.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : field.substr(0, last + 1);
}

bool isAllAsterisks(std::string_view field) {
  return !field.empty() && field.find_first_not_of('*') == std::string_view::npos;
}

/// One fixed-column field of an atom record, with the words used when it is wrong.
struct Field {
  std::size_t first;  ///< 1-based column
  std::size_t width;
  std::string_view name;
};

constexpr Field kAtomicNumberField{f01::kAtomicNumber.first, f01::kAtomicNumber.width,
                                   "atomic number"};
constexpr Field kNeqField{f01::kNeq.first, f01::kNeq.width, "NEQ class"};
constexpr std::array<Field, 3> kCoordinateFields{{{f01::kX.first, f01::kX.width, "x coordinate"},
                                                  {f01::kY.first, f01::kY.width, "y coordinate"},
                                                  {f01::kZ.first, f01::kZ.width, "z coordinate"}}};

std::string where(std::size_t record, const Field& field) {
  return "record " + std::to_string(record) + ", columns " + std::to_string(field.first) + "-" +
         std::to_string(field.first + field.width - 1) + ": ";
}

/// The field's text without blanks, or an error message naming the record and the columns.
std::optional<std::string> fieldProblem(std::string_view text, std::size_t record,
                                        const Field& field) {
  if (text.empty()) return where(record, field) + "the " + std::string(field.name) + " is blank";
  if (isAllAsterisks(text))
    return where(record, field) + "the " + std::string(field.name) +
           " is all asterisks (its value was too large to be written)";
  return std::nullopt;
}

std::string malformed(std::size_t record, const Field& field, std::string_view text) {
  return where(record, field) + "the " + std::string(field.name) + " \"" + messageText(text) +
         "\" is not a number";
}

std::string readInteger(std::string_view row, std::size_t record, const Field& field, int& value) {
  std::string_view text = trimBlanks(row.substr(field.first - 1, field.width));
  if (auto problem = fieldProblem(text, record, field)) return *problem;
  auto [end, ec] = bridge::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return malformed(record, field, text);
  return {};
}

std::string readReal(std::string_view row, std::size_t record, const Field& field, double& value) {
  std::string_view text = trimBlanks(row.substr(field.first - 1, field.width));
  if (auto problem = fieldProblem(text, record, field)) return *problem;
  // Only plain decimals: from_chars would also take "inf" and "nan", which no table holds.
  if (text.find_first_not_of("-0123456789.") != std::string_view::npos)
    return malformed(record, field, text);
  auto [end, ec] =
      bridge::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value))
    return malformed(record, field, text);
  if (value == 0.0) value = 0.0;  // drop the sign of a negative zero
  return {};
}

std::string readRow(std::string_view row, std::size_t record, ViewAtom& atom) {
  std::string_view content = trimTrailingBlanks(row);
  // The blank columns between the fields; anything there means another layout.
  const bool blanksInPlace = row.size() >= kRowWidth &&
                             row.find_first_not_of(' ', 0) >= f01::kAtomicNumber.first - 1 &&
                             row[f01::kNeq.first - 2] == ' ';
  if (content.size() > kRowWidth || !blanksInPlace)
    return "record " + std::to_string(record) + " is not an atom row of " +
           std::to_string(kRowWidth) + " fixed columns";
  if (auto error = readInteger(row, record, kAtomicNumberField, atom.atomicNumber); !error.empty())
    return error;
  if (!isKnownElement(atom.atomicNumber))
    return where(record, kAtomicNumberField) + "atomic number " +
           std::to_string(atom.atomicNumber) + " is outside 1 to 94";
  if (auto error = readInteger(row, record, kNeqField, atom.neq); !error.empty()) return error;
  if (atom.neq < 1)
    return where(record, kNeqField) + "NEQ class " + std::to_string(atom.neq) +
           " is not a positive number";
  double* coordinates[] = {&atom.x, &atom.y, &atom.z};
  for (std::size_t i = 0; i < kCoordinateFields.size(); ++i)
    if (auto error = readReal(row, record, kCoordinateFields[i], *coordinates[i]); !error.empty())
      return error;
  return {};
}

bool isSeparator(std::string_view record) {
  return !record.empty() && record.find_first_not_of('-') == std::string_view::npos;
}

}  // namespace

AtomTableResult readAtomTable(std::string_view text) {
  AtomTableResult result;
  // Editors on Windows may begin a UTF-8 file with a byte-order mark; it is no part of the text.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<std::string_view> records = splitRecords(text);
  if (records.empty()) {
    result.error = "the file is empty, not an \"f01\" atom table";
    return result;
  }
  if (trimTrailingBlanks(records[0]) != kHeader) {
    result.error = "not an \"f01\" atom table: record 1 is not the column header \"" +
                   std::string(kHeader) + "\"";
    return result;
  }
  for (std::size_t i = 0; i < result.atoms.size(); ++i) {
    std::size_t record = i + 2;
    // A table cut short ends at the end of the file or at the separator line that follows it.
    if (record > records.size() || isSeparator(trimTrailingBlanks(records[record - 1]))) {
      result.error = "fewer than eight atom rows: found " + std::to_string(i);
      return result;
    }
    result.error = readRow(records[record - 1], record, result.atoms[i]);
    if (!result.error.empty()) return result;
  }
  return result;
}

}  // namespace view
