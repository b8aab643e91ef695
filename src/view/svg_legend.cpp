// The legend's rows: the facts in a column of their own, the notes below, wrapped to the width.
#include "view/svg_legend.h"

#include <array>
#include <cstddef>
#include <utility>

#include "view/fixed_text.h"
#include "view/legend_text.h"
#include "view/markup_text.h"
#include "view/svg_projection.h"

namespace view {
namespace {

// Measured from kPictureHeight, not from the rule: the first fact sits at 392 + 26 = 418, and each
// later row, fact or note, is kLegendLine lower.
constexpr double kLegendTop = 26.0;  // the first legend row's baseline below the picture
constexpr double kLegendLine = 20.0;
constexpr double kLegendBottom = 14.0;  // below the last row's baseline
constexpr std::string_view kDash = "\xE2\x80\x93", kAngstrom = " \xC3\x85";

std::string number(double value) { return fixedText(value, 2); }

// Splits at the first ", " only, keeping the comma on the first row and dropping the blank; "a, b,
// c" gives "a," and an indented "b, c", both with the same colour.
void addSentence(std::vector<LegendRow>& rows, const std::string& sentence, bool wrong) {
  std::size_t comma = sentence.find(", ");
  // With no comma, substr(0, npos) keeps the whole sentence as one unindented row.
  rows.push_back({sentence.substr(0, comma == std::string::npos ? comma : comma + 1), wrong});
  if (comma != std::string::npos) rows.push_back({sentence.substr(comma + 2), wrong, true});
}

/// Term and value of each line of the facts' column.
using Facts = std::array<std::pair<std::string, std::string>, 5>;

// Terms are atom chains built from fixed indices into `atoms`, so the table must hold at least six
// atoms.
Facts facts(const ViewAtoms& atoms, const MoleculeSummary& summary) {
  const std::string dash(kDash), angstrom(kAngstrom);
  return {{
      {atomChain(atoms, {0, 1}, dash), fixedText(summary.distanceAA, 3) + angstrom},
      {atomChain(atoms, {0, 2}, dash), fixedText(summary.distanceAB, 3) + angstrom},
      {atomChain(atoms, {1, 0, 2}, dash), degreesText(summary.angleAAB)},
      {atomChain(atoms, {2, 0, 3}, dash), degreesText(summary.angleBAB)},
      {atomChain(atoms, {2, 0, 1, 5}, dash), degreesText(summary.dihedralBAAB)},
  }};
}

std::string textMarkup(double x, double y, std::string_view attributes,
                       const std::string& content) {
  return "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\"" + std::string(attributes) + ">" +
         content + "</text>\n";
}

}  // namespace

// The row for the closest finding comes first, in place of the plain closest-pair row, and every
// other finding follows with "warning: " in front.
std::vector<LegendRow> legendNotes(const ViewAtoms& atoms, const Examination& examination) {
  std::vector<LegendRow> notes;
  const MoleculeSummary& summary = examination.summary;
  const auto [i, j] = summary.closestBB;
  const Wording wording{kDash, kNotBonded, kAngstrom, "\xC2\xB0"};
  const Finding* closest = closestFinding(examination.findings);
  // Without a finding the closest pair is reported as plain text, since `wrong` keeps its default
  // false.
  if (closest)
    addSentence(notes, findingText(*closest, wording), true);
  else
    notes.push_back({"closest " + atomChain(atoms, {i, j}, kNotBonded) + "  " +
                     fixedText(summary.distanceBB, 3).append(kAngstrom)});
  // Compared by address, so only the one finding already shown is skipped, even when another one
  // reads the same.
  for (const Finding& finding : examination.findings)
    if (&finding != closest) addSentence(notes, "warning: " + findingText(finding, wording), true);
  return notes;
}

// Must be given the row count legendMarkup draws; with two notes, 392 + 26 + 6 * 20 + 14 = 552,
// which is the last baseline 538 plus kLegendBottom.
int pictureHeight(std::size_t noteRows) {
  // Every term is a whole number of page units, so the sum is exact.
  return static_cast<int>(
      kPictureHeight + kLegendTop +
      static_cast<double>(std::tuple_size_v<Facts> + noteRows - 1) * kLegendLine + kLegendBottom);
}

std::string legendMarkup(const ViewAtoms& atoms, const MoleculeSummary& summary,
                         std::string_view sourceName, const std::vector<LegendRow>& notes) {
  // The rule lies 4 units below the molecule's part; the formula and source hang from it at the
  // left margin.
  double top = kPictureHeight + 4;
  std::string svg = "<line x1=\"" + number(kPictureMargin) + "\" y1=\"" + number(top) + "\" x2=\"" +
                    number(kSvgWidth - kPictureMargin) + "\" y2=\"" + number(top) +
                    "\" stroke=\"#c0c0c0\" stroke-width=\"1\"/>\n";
  svg += "<g fill=\"#202020\">\n";
  svg += textMarkup(kPictureMargin, top + 34, " font-size=\"24\" font-weight=\"bold\"",
                    summary.formula);
  svg += textMarkup(kPictureMargin, top + 62, " font-size=\"11\" fill=\"#707070\"",
                    xmlText(sourceName));
  // Facts and notes share one running baseline, so the notes begin right after the fifth fact, at
  // 518.
  double y = kPictureHeight + kLegendTop;
  for (const auto& [term, value] : facts(atoms, summary)) {
    // Facts start at the middle of the width, clear of the formula and source on the left.
    svg += textMarkup(kSvgWidth / 2.0, y, " font-size=\"14\"", term + "  " + value);
    y += kLegendLine;
  }
  for (const LegendRow& note : notes) {
    svg += textMarkup(kPictureMargin + (note.indented ? 16 : 0), y,
                      note.wrong ? " font-size=\"13\" fill=\"#d01010\"" : " font-size=\"13\"",
                      note.text);
    y += kLegendLine;
  }
  return svg + "</g>\n";
}

}  // namespace view
