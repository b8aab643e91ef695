// The page is its template (src/view/page, built into the program) with the molecule's data,
// legend and shading filled in; every number goes through fixedText, so the bytes are the
// same on every platform.
#include "view/html_writer.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cmath>

#include "view/atom_table_markup.h"
#include "view/ball_style.h"
#include "view/element.h"
#include "view/findings.h"
#include "view/fixed_text.h"
#include "view/legend_text.h"
#include "view/markup_text.h"
#include "view/molecule_summary.h"
#include "view/page_digests.h"
#include "view/page_sources.h"

namespace view {
namespace {

// Used both between the symbols of the legend's terms and as the page's Wording dash, so a term
// such as C–C and the finding sentences under it join symbols alike.
constexpr char kDash[] = "\xE2\x80\x93";        // en dash
constexpr char kAngstrom[] = "&#160;\xC3\x85";  // no line break before the unit

/// The formula with its counts lowered: C<sub>2</sub>H<sub>6</sub>.
std::string formulaMarkup(const std::string& formula) {
  std::string markup;
  // Each unbroken run of digits becomes one subscript, so "C12H22O11" gives
  // C<sub>12</sub>H<sub>22</sub>O<sub>11</sub>; every other character is copied unchanged.
  for (std::size_t i = 0; i < formula.size();) {
    if (std::isdigit(static_cast<unsigned char>(formula[i]))) {
      std::size_t end = formula.find_first_not_of("0123456789", i);
      // A count at the very end of the formula leaves no non-digit to find.
      if (end == std::string::npos) end = formula.size();
      markup += "<sub>" + formula.substr(i, end - i) + "</sub>";
      i = end;
    } else {
      markup += formula[i++];
    }
  }
  return markup;
}

// The index lists give the atoms each summary value was measured between, so the term names the
// measured atoms; the five measurements come first in a fixed order, then the closest entry, then
// one warning per remaining finding.
std::string legendMarkup(const ViewAtoms& atoms, const Examination& examination) {
  auto entry = [](const std::string& term, const std::string& value, const char* attributes) {
    return "<dt>" + term + "</dt><dd" + attributes + ">" + value + "</dd>\n";
  };
  const MoleculeSummary& summary = examination.summary;
  std::string legend =
      entry(atomChain(atoms, {0, 1}, kDash), fixedText(summary.distanceAA, 3) + kAngstrom, "") +
      entry(atomChain(atoms, {0, 2}, kDash), fixedText(summary.distanceAB, 3) + kAngstrom, "") +
      entry(atomChain(atoms, {1, 0, 2}, kDash), degreesText(summary.angleAAB), "") +
      entry(atomChain(atoms, {2, 0, 3}, kDash), degreesText(summary.angleBAB), "") +
      entry(atomChain(atoms, {2, 0, 1, 5}, kDash), degreesText(summary.dihedralBAAB), "");
  const Wording wording{kDash, kNotBonded, kAngstrom, "\xC2\xB0"};
  const auto [i, j] = summary.closestBB;
  const Finding* closest = closestFinding(examination.findings);
  // The closest entry always appears: with a finding it shows that finding's sentence and is
  // marked "close", and without one it shows the plain B...B distance.
  legend += entry("closest " + atomChain(atoms, {i, j}, kNotBonded),
                  closest ? findingText(*closest, wording)
                          : fixedText(summary.distanceBB, 3) + kAngstrom,
                  closest ? " class=\"close\" id=\"closest\"" : " id=\"closest\"");
  // Compared by address, so only the very finding already told in the closest entry is skipped.
  for (const Finding& finding : examination.findings)
    if (&finding != closest)
      legend += entry("warning", findingText(finding, wording), " class=\"close\"");
  return legend;
}

/// The atoms and how to paint them, as JSON for the page's script.
std::string moleculeData(const ViewAtoms& atoms, const MoleculeSummary& summary, Vector3 view) {
  std::string data = "{\"atoms\": [\n";
  // Members of one object on one line: "name": value, separated by commas.
  bool first = true;
  // `first` decides whether a comma goes before the member; quoted values are written without
  // escaping, so they must hold no quote or backslash.
  auto field = [&](std::string_view name, std::string_view value, bool quoted) {
    data.append(first ? "\"" : ", \"").append(name).append("\": ");
    if (quoted)
      data.append("\"").append(value).append("\"");
    else
      data.append(value);
    first = false;
  };
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    const ViewAtom& atom = atoms[i];
    const Element& e = element(atom.atomicNumber);
    data.append(" {");
    // Reset for each atom, so each object starts without a leading comma.
    first = true;
    field("symbol", e.symbol, true);
    field("neq", std::to_string(atom.neq), false);
    field("x", fixedText(atom.x, 5), false);
    field("y", fixedText(atom.y, 5), false);
    field("z", fixedText(atom.z, 5), false);
    field("radius", fixedText(ballRadius(atom.atomicNumber), 4), false);
    field("fill", "url(#ball-" + std::string(e.symbol) + ")", true);
    field("colour", hexColour(e.colour), true);
    field("outline", hexColour(outlineColour(e.colour)), true);
    // The label colour is chosen against the ball colour, white on a dark ball and black on a
    // light one.
    field("label", isDark(e.colour) ? "#ffffff" : "#000000", true);
    // No comma after the last atom, which JSON would reject.
    data.append(i + 1 < atoms.size() ? "},\n" : "}\n");
  }
  data.append("]");
  // The atoms array is a member of the outer object, so the bonds member that follows needs its
  // comma.
  first = false;
  auto list = [](std::initializer_list<std::string> items) {
    std::string text = "[";
    // The separator goes in only once something follows the opening bracket: {"0", "1"} gives "[0,
    // 1]".
    for (const std::string& item : items) text.append(text.size() > 1 ? ", " : "").append(item);
    return text.append("]");
  };
  std::string bonds = "[";
  for (const Bond& bond : kBonds)
    bonds.append(bonds.size() > 1 ? ", " : "")
        .append(list({std::to_string(bond.from), std::to_string(bond.to)}));
  field("bonds", bonds.append("]"), false);
  data.append(",\n");
  // The next group starts on its own line after ",\n", so its first member must not add another
  // comma.
  first = true;
  field("stickRadius", fixedText(kStickRadius, 4), false);
  field("view", list({fixedText(view.x, 6), fixedText(view.y, 6), fixedText(view.z, 6)}), false);
  // Every pair of B atoms to join with a warning line: those that come too close; and those
  // among them that coincide, which a line cannot show and a ring does.
  std::string contacts = "[", coinciding = "[";
  // Every contact is listed once; a coinciding contact also goes into the second list, so the
  // script draws its line and its ring.
  for (const Contact& contact : summary.contacts) {
    std::string pair =
        list({std::to_string(contact.pair[0]), std::to_string(contact.pair[1])});
    contacts.append(contacts.size() > 1 ? ", " : "").append(pair);
    if (coincide(contact)) coinciding.append(coinciding.size() > 1 ? ", " : "").append(pair);
  }
  field("contacts", contacts.append("]"), false);
  field("coinciding", coinciding.append("]"), false);
  data.append("}\n");
  return data;
}

}  // namespace

std::string htmlText(const ViewAtoms& atoms, const Examination& examination,
                     std::string_view sourceName, Vector3 view) {
  // Only the direction counts; scaled so that the largest part is 1, it prints the same
  // with six decimals whatever length it was given with.
  double largest = std::max({std::abs(view.x), std::abs(view.y), std::abs(view.z)});
  // The view (0, 0, -2) becomes (0, 0, -1); a zero vector is left as it is rather than divided by
  // zero.
  if (largest > 0) view = {view.x / largest, view.y / largest, view.z / largest};
  const MoleculeSummary& summary = examination.summary;
  std::string source = xmlText(sourceName);
  struct Field {
    std::string_view name;
    std::string value;
  };
  // Each field's name must match a {{name}} in the template; all values are built before the
  // template is read.
  const Field fields[] = {
      {"title", summary.formula + " from " + source},
      {"styleDigest", std::string(page::kStyleSha256)},
      {"scriptDigest", std::string(page::kScriptSha256)},
      {"style", std::string(page::kStyle)},
      {"gradients", ballGradients(atoms)},
      {"formula", formulaMarkup(summary.formula)},
      {"source", source},
      {"legend", legendMarkup(atoms, examination)},
      {"atoms", atomTableRows(atoms)},
      {"molecule", moleculeData(atoms, summary, view)},
      {"script", std::string(page::kScript)},
  };
  std::string_view markup = page::kMarkup;
  std::string html;
  html.reserve(markup.size() + page::kStyle.size() + page::kScript.size() + 4096);
  // Copies the template up to each {{, puts in the named field's value and resumes after the
  // closing }}.
  for (std::size_t at = 0;;) {
    std::size_t open = markup.find("{{", at);
    // When no {{ remains, npos makes substr take the rest of the template.
    html.append(markup.substr(at, open - at));
    if (open == std::string_view::npos) break;
    std::size_t close = markup.find("}}", open);
    assert(close != std::string_view::npos && "an unclosed field in the page template");
    // With assertions off, an unclosed {{ ends the page there, and a name with no field puts
    // nothing in its place.
    if (close == std::string_view::npos) break;
    std::string_view name = markup.substr(open + 2, close - open - 2);
    const Field* field = nullptr;
    for (const Field& f : fields)
      if (f.name == name) field = &f;
    assert(field != nullptr && "the page template names a field the writer does not fill");
    if (field) html += field->value;
    at = close + 2;
  }
  return html;
}

}  // namespace view
