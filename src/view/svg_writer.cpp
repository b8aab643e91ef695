// Orthographic ball-and-stick drawing: project, sort by depth, paint, add the legend.
#include "view/svg_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "view/ball_style.h"
#include "view/bond_check.h"
#include "view/element.h"
#include "view/fixed_text.h"
#include "view/legend_text.h"
#include "view/markup_text.h"

namespace view {
namespace {

constexpr double kMargin = 24.0;
constexpr double kPictureHeight = 392.0;  // the legend takes the rest
constexpr double kLegendTop = 26.0;       // the first legend row's baseline below the picture
constexpr double kLegendLine = 20.0;
constexpr double kLegendBottom = 14.0;  // below the last row's baseline

Vector3 scaled(const Vector3& a, double factor) {
  return {a.x * factor, a.y * factor, a.z * factor};
}
Vector3 plus(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3 unit(const Vector3& a) { return scaled(a, 1.0 / length(a)); }

std::string number(double value) { return fixedText(value, 2); }

struct Projection {
  Vector3 right, up, toward;  // orthonormal; `toward` points at the viewer
};

Projection projection(Vector3 view) {
  Projection p;
  p.toward = unit(view);
  // Keep the molecule's axis upright on the page unless we look along it.
  Vector3 reference{0.0, 0.0, 1.0};
  if (std::abs(dot(reference, p.toward)) > 0.999) reference = {0.0, 1.0, 0.0};
  p.right = unit(cross(reference, p.toward));
  p.up = cross(p.toward, p.right);
  return p;
}

/// A sentence of the legend as rows that fit the picture's width: broken after its first comma,
/// the rest indented. The longest sentences (a warning, a count of contacts) are about 85
/// characters, twice what a row of the picture holds.
struct LegendRow {
  std::string text;
  bool wrong = false;     ///< red
  bool indented = false;  ///< the rest of a sentence
};

void addSentence(std::vector<LegendRow>& rows, const std::string& sentence, bool wrong) {
  std::size_t comma = sentence.find(", ");
  rows.push_back({sentence.substr(0, comma == std::string::npos ? comma : comma + 1), wrong});
  if (comma != std::string::npos) rows.push_back({sentence.substr(comma + 2), wrong, true});
}

/// One thing to paint: a ball, or the half of a stick that belongs to one ball.
struct Primitive {
  double depth;
  int atom;
  int other = -1;  ///< the atom at the stick's far end, -1 for a ball
};

}  // namespace

std::string svgText(const ViewAtoms& atoms, std::string_view sourceName, Vector3 view) {
  Projection p = projection(view);
  std::array<double, 8> screenX{}, screenY{}, radius{};
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    Vector3 at = position(atoms[i]);
    double sx = dot(at, p.right), sy = dot(at, p.up), r = ballRadius(atoms[i].atomicNumber);
    minX = i == 0 ? sx - r : std::min(minX, sx - r);
    maxX = i == 0 ? sx + r : std::max(maxX, sx + r);
    minY = i == 0 ? sy - r : std::min(minY, sy - r);
    maxY = i == 0 ? sy + r : std::max(maxY, sy + r);
  }
  double scale = std::min((kSvgWidth - 2 * kMargin) / (maxX - minX),
                          (kPictureHeight - 2 * kMargin) / (maxY - minY));
  double centreX = (minX + maxX) / 2, centreY = (minY + maxY) / 2;
  auto toPage = [&](const Vector3& at, double& x, double& y) {
    x = kSvgWidth / 2.0 + (dot(at, p.right) - centreX) * scale;
    y = kPictureHeight / 2.0 - (dot(at, p.up) - centreY) * scale;
  };
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    toPage(position(atoms[i]), screenX[i], screenY[i]);
    radius[i] = ballRadius(atoms[i].atomicNumber) * scale;
  }

  std::vector<Primitive> order;
  for (std::size_t i = 0; i < atoms.size(); ++i)
    order.push_back({dot(position(atoms[i]), p.toward), static_cast<int>(i)});
  for (const Bond& bond : kBonds)
    for (auto [from, to] : {std::pair{bond.from, bond.to}, std::pair{bond.to, bond.from}}) {
      Vector3 a = position(atoms[from]), b = position(atoms[to]);
      order.push_back({dot(scaled(plus(scaled(a, 3), b), 0.25), p.toward), from, to});
    }
  std::stable_sort(order.begin(), order.end(),
                   [](const Primitive& a, const Primitive& b) { return a.depth < b.depth; });

  MoleculeSummary summary = summarize(atoms);
  const std::string dash = "\xE2\x80\x93", angstrom = " \xC3\x85";
  // Below the lengths and angles, across the whole width: the closest B atoms and the warnings,
  // red when something is wrong.
  std::vector<LegendRow> notes;
  const auto [i, j] = summary.closestBB;
  std::string closest = closestText(atoms, summary, angstrom);
  if (summary.tooCloseBB) {
    addSentence(notes, closest, true);
  } else {
    notes.push_back({"closest " + atomChain(atoms, {i, j}, kNotBonded) + "  " + closest});
  }
  for (const BondWarning& warning : implausibleBonds(atoms))
    addSentence(notes, "warning: " + warningText(warning, dash, angstrom), true);
  int height =
      static_cast<int>(kPictureHeight + kLegendTop +
                       static_cast<double>(5 + notes.size() - 1) * kLegendLine + kLegendBottom);
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  std::string size = std::to_string(kSvgWidth) + "\" height=\"" + std::to_string(height);
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + size + "\" viewBox=\"0 0 " +
         std::to_string(kSvgWidth) + " " + std::to_string(height) +
         "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\">\n";
  svg += "<title>" + summary.formula + " from " + xmlText(sourceName) + "</title>\n<defs>\n";
  svg += ballGradients(atoms);
  svg += "</defs>\n<rect width=\"" + size + "\" fill=\"#ffffff\"/>\n";

  double stick = std::clamp(2 * kStickRadius * scale, 2.0, 14.0);
  svg += "<g stroke-linecap=\"butt\">\n";
  for (const Primitive& item : order) {
    const ViewAtom& atom = atoms[item.atom];
    std::uint32_t colour = element(atom.atomicNumber).colour;
    if (item.other < 0) {
      std::string x = number(screenX[item.atom]), y = number(screenY[item.atom]);
      svg += "<circle cx=\"" + x + "\" cy=\"" + y + "\" r=\"" + number(radius[item.atom]) +
             "\" fill=\"url(#ball-" + std::string(element(atom.atomicNumber).symbol) +
             ")\" stroke=\"" + hexColour(outlineColour(colour)) + "\" stroke-width=\"1\"/>\n";
      svg += "<text x=\"" + x + "\" y=\"" + y + "\" font-size=\"" +
             number(std::max(9.0, 0.8 * radius[item.atom])) +
             "\" text-anchor=\"middle\" dominant-baseline=\"central\" fill=\"" +
             (isDark(colour) ? "#ffffff" : "#000000") + "\">" +
             std::string(element(atom.atomicNumber).symbol) + "</text>\n";
      continue;
    }
    // The stick leaves the ball at its surface and meets its twin halfway between the centres.
    Vector3 a = position(atom), b = position(atoms[item.other]);
    Vector3 along = b - a;
    double half = length(along) / 2, r = ballRadius(atom.atomicNumber);
    if (half <= r) continue;  // the balls overlap and hide this half
    double x1, y1, x2, y2;
    toPage(plus(a, scaled(unit(along), r)), x1, y1);
    toPage(plus(a, scaled(along, 0.5)), x2, y2);
    std::string line = "<line x1=\"" + number(x1) + "\" y1=\"" + number(y1) + "\" x2=\"" +
                       number(x2) + "\" y2=\"" + number(y2) + "\" stroke=\"";
    svg += line + hexColour(outlineColour(colour)) + "\" stroke-width=\"" + number(stick + 2) +
           "\"/>\n";
    svg += line + hexColour(colour) + "\" stroke-width=\"" + number(stick) + "\"/>\n";
  }
  svg += "</g>\n";
  // B atoms closer than their radii allow, each pair joined by a dashed line over the balls.
  if (!summary.contacts.empty()) {
    svg += "<g stroke=\"#d01010\" stroke-width=\"2\" stroke-dasharray=\"6 4\">\n";
    for (const Contact& contact : summary.contacts) {
      const auto [i, j] = contact.pair;
      svg += "<line x1=\"" + number(screenX[i]) + "\" y1=\"" + number(screenY[i]) + "\" x2=\"" +
             number(screenX[j]) + "\" y2=\"" + number(screenY[j]) + "\"/>\n";
    }
    svg += "</g>\n";
  }

  double top = kPictureHeight + 4;
  auto text = [&](double x, double y, const std::string& attributes, const std::string& content) {
    svg += "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\"" + attributes + ">" + content +
           "</text>\n";
  };
  svg += "<line x1=\"" + number(kMargin) + "\" y1=\"" + number(top) + "\" x2=\"" +
         number(kSvgWidth - kMargin) + "\" y2=\"" + number(top) +
         "\" stroke=\"#c0c0c0\" stroke-width=\"1\"/>\n";
  svg += "<g fill=\"#202020\">\n";
  text(kMargin, top + 34, " font-size=\"24\" font-weight=\"bold\"", summary.formula);
  text(kMargin, top + 62, " font-size=\"11\" fill=\"#707070\"", xmlText(sourceName));
  double column = kSvgWidth / 2.0;
  const std::pair<std::string, std::string> rows[] = {
      {atomChain(atoms, {0, 1}, dash), fixedText(summary.distanceAA, 3) + angstrom},
      {atomChain(atoms, {0, 2}, dash), fixedText(summary.distanceAB, 3) + angstrom},
      {atomChain(atoms, {1, 0, 2}, dash), degreesText(summary.angleAAB)},
      {atomChain(atoms, {2, 0, 3}, dash), degreesText(summary.angleBAB)},
      {atomChain(atoms, {2, 0, 1, 5}, dash), degreesText(summary.dihedralBAAB)},
  };
  double y = kPictureHeight + kLegendTop;
  for (const auto& [term, value] : rows) {
    text(column, y, " font-size=\"14\"", term + "  " + value);
    y += kLegendLine;
  }
  for (const LegendRow& note : notes) {
    text(kMargin + (note.indented ? 16 : 0), y,
         note.wrong ? " font-size=\"13\" fill=\"#d01010\"" : " font-size=\"13\"", note.text);
    y += kLegendLine;
  }
  svg += "</g>\n</svg>\n";
  return svg;
}

}  // namespace view
