// Orthographic ball-and-stick drawing: project, sort by depth, paint, add the legend.
#include "view/svg_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "view/element.h"
#include "view/fixed_text.h"

namespace view {
namespace {

constexpr double kMargin = 24.0;
constexpr double kPictureHeight = 392.0;  // the legend takes the rest
constexpr double kStickRadius = 0.07;     // angstrom

/// Balls smaller than the covalent radius, so that the sticks between them stay visible.
double ballRadius(int atomicNumber) { return 0.16 + 0.3 * element(atomicNumber).covalentRadius; }

Vector3 scaled(const Vector3& a, double factor) { return {a.x * factor, a.y * factor, a.z * factor}; }
Vector3 plus(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3 unit(const Vector3& a) { return scaled(a, 1.0 / length(a)); }

std::string number(double value) { return fixedText(value, 2); }

std::string hexColour(std::uint32_t rgb) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string text = "#";
  for (int shift = 20; shift >= 0; shift -= 4) text += kDigits[(rgb >> shift) & 0xF];
  return text;
}

/// Each channel moved towards `target` (0 black, 255 white) by `amount` (0 to 1).
std::uint32_t blend(std::uint32_t rgb, int target, double amount) {
  std::uint32_t result = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    int channel = static_cast<int>((rgb >> shift) & 0xFF);
    int mixed = static_cast<int>(channel + (target - channel) * amount + 0.5);
    result |= static_cast<std::uint32_t>(std::clamp(mixed, 0, 255)) << shift;
  }
  return result;
}

bool isDark(std::uint32_t rgb) {
  int luma = 299 * static_cast<int>((rgb >> 16) & 0xFF) + 587 * static_cast<int>((rgb >> 8) & 0xFF) +
             114 * static_cast<int>(rgb & 0xFF);
  return luma < 128 * 1000;
}

/// The byte count of the well-formed UTF-8 character at the start of `text`, 0 when there is
/// none there (a stray continuation byte, an overlong form, a surrogate, a cut-off sequence).
std::size_t utf8Length(std::string_view text) {
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = at(0);
  if (lead < 0x80) return 1;
  std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                       : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                      : 0;
  if (length == 0 || text.size() < length) return 0;
  for (std::size_t k = 1; k < length; ++k)
    if ((at(k) >> 6) != 0x2) return 0;
  unsigned char second = at(1);
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
      (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
    return 0;
  // U+FFFE and U+FFFF are not characters a document may hold.
  if (lead == 0xEF && second == 0xBF && at(2) >= 0xBE) return 0;
  return length;
}

/// Text for markup: the five reserved characters escaped, control characters and bytes
/// that do not form UTF-8 replaced by '?', so that any file name yields a well-formed document.
std::string xmlText(std::string_view raw) {
  std::string text;
  for (std::size_t i = 0; i < raw.size();) {
    std::size_t length = utf8Length(raw.substr(i));
    auto byte = static_cast<unsigned char>(raw[i]);
    if (length == 0 || byte < 0x20 || byte == 0x7F) {
      text += '?';
      ++i;
      continue;
    }
    switch (byte) {
      case '&': text += "&amp;"; break;
      case '<': text += "&lt;"; break;
      case '>': text += "&gt;"; break;
      case '"': text += "&quot;"; break;
      case '\'': text += "&apos;"; break;
      default: text.append(raw.substr(i, length));
    }
    i += length;
  }
  return text;
}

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

  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  std::string size = std::to_string(kSvgWidth) + "\" height=\"" + std::to_string(kSvgHeight);
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + size + "\" viewBox=\"0 0 " +
         std::to_string(kSvgWidth) + " " + std::to_string(kSvgHeight) +
         "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\">\n";
  MoleculeSummary summary = summarize(atoms);
  svg += "<title>" + summary.formula + " from " + xmlText(sourceName) + "</title>\n<defs>\n";
  std::array<bool, kLastAtomicNumber + 1> shaded{};
  for (const ViewAtom& atom : atoms) {
    if (shaded[atom.atomicNumber]) continue;
    shaded[atom.atomicNumber] = true;
    const Element& e = element(atom.atomicNumber);
    svg += "<radialGradient id=\"ball-" + std::string(e.symbol) +
           "\" cx=\"0.5\" cy=\"0.5\" r=\"0.5\" fx=\"0.35\" fy=\"0.3\">"
           "<stop offset=\"0\" stop-color=\"" + hexColour(blend(e.colour, 255, 0.75)) +
           "\"/><stop offset=\"0.55\" stop-color=\"" + hexColour(e.colour) +
           "\"/><stop offset=\"1\" stop-color=\"" + hexColour(blend(e.colour, 0, 0.45)) +
           "\"/></radialGradient>\n";
  }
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
             ")\" stroke=\"" + hexColour(blend(colour, 0, 0.6)) + "\" stroke-width=\"1\"/>\n";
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
    svg += line + hexColour(blend(colour, 0, 0.6)) + "\" stroke-width=\"" + number(stick + 2) +
           "\"/>\n";
    svg += line + hexColour(colour) + "\" stroke-width=\"" + number(stick) + "\"/>\n";
  }
  svg += "</g>\n";

  std::string symbolA(element(atoms[0].atomicNumber).symbol);
  std::string symbolB(element(atoms[2].atomicNumber).symbol);
  const std::string dash = "\xE2\x80\x93", angstrom = " \xC3\x85", degree = "\xC2\xB0";
  std::string angle = std::isnan(summary.angleAAB) ? std::string("undefined")
                                                   : fixedText(summary.angleAAB, 2) + degree;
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
  text(column, top + 22, " font-size=\"15\"",
       symbolA + dash + symbolA + "  " + fixedText(summary.distanceAA, 3) + angstrom);
  text(column, top + 44, " font-size=\"15\"",
       symbolA + dash + symbolB + "  " + fixedText(summary.distanceAB, 3) + angstrom);
  text(column, top + 66, " font-size=\"15\"",
       symbolA + dash + symbolA + dash + symbolB + "  " + angle);
  svg += "</g>\n</svg>\n";
  return svg;
}

}  // namespace view
