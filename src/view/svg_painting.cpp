// Ball-and-stick markup: each ball shaded and labelled, each stick in two halves with an edge.
#include "view/svg_painting.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "view/ball_style.h"
#include "view/element.h"
#include "view/findings.h"
#include "view/fixed_text.h"

namespace view {
namespace {

std::string number(double value) { return fixedText(value, 2); }

std::string ballMarkup(const ViewAtom& atom, PagePoint centre, double radius) {
  const Element& e = element(atom.atomicNumber);
  std::string x = number(centre.x), y = number(centre.y);
  return "<circle cx=\"" + x + "\" cy=\"" + y + "\" r=\"" + number(radius) +
         "\" fill=\"url(#ball-" + std::string(e.symbol) + ")\" stroke=\"" +
         hexColour(outlineColour(e.colour)) + "\" stroke-width=\"1\"/>\n" + "<text x=\"" + x +
         "\" y=\"" + y + "\" font-size=\"" + number(std::max(9.0, 0.8 * radius)) +
         "\" text-anchor=\"middle\" dominant-baseline=\"central\" fill=\"" +
         (isDark(e.colour) ? "#ffffff" : "#000000") + "\">" + std::string(e.symbol) + "</text>\n";
}

/// The half of the stick from `atom` towards `other`, drawn twice: the darker edge, then the
/// element's colour over it. Empty when the balls overlap and hide this half.
std::string halfStickMarkup(const ViewAtom& atom, const ViewAtom& other,
                            const PictureProjection& projection, double stick) {
  // The stick leaves the ball at its surface and meets its twin halfway between the centres.
  Vector3 a = position(atom), b = position(other);
  Vector3 along = b - a;
  double half = length(along) / 2, r = ballRadius(atom.atomicNumber);
  if (half <= r) return "";
  PagePoint start = toPage(projection, plus(a, scaled(unit(along), r)));
  PagePoint end = toPage(projection, plus(a, scaled(along, 0.5)));
  std::string line = "<line x1=\"" + number(start.x) + "\" y1=\"" + number(start.y) + "\" x2=\"" +
                     number(end.x) + "\" y2=\"" + number(end.y) + "\" stroke=\"";
  std::uint32_t colour = element(atom.atomicNumber).colour;
  return line + hexColour(outlineColour(colour)) + "\" stroke-width=\"" + number(stick + 2) +
         "\"/>\n" + line + hexColour(colour) + "\" stroke-width=\"" + number(stick) + "\"/>\n";
}

std::string contactMarkup(const ViewAtoms& atoms, const MoleculeSummary& summary,
                          const PictureProjection& projection) {
  if (summary.contacts.empty()) return "";
  std::string markup = "<g stroke=\"#d01010\" stroke-width=\"2\" stroke-dasharray=\"6 4\">\n";
  for (const Contact& contact : summary.contacts) {
    const auto [i, j] = contact.pair;
    PagePoint from = toPage(projection, position(atoms[i]));
    PagePoint to = toPage(projection, position(atoms[j]));
    markup += "<line x1=\"" + number(from.x) + "\" y1=\"" + number(from.y) + "\" x2=\"" +
              number(to.x) + "\" y2=\"" + number(to.y) + "\"/>\n";
    // A line between atoms on one point has no length to see; a ring round them has.
    if (coincide(contact)) {
      double r = std::max(ballRadius(atoms[i].atomicNumber), ballRadius(atoms[j].atomicNumber));
      markup += "<circle class=\"coinciding\" cx=\"" + number((from.x + to.x) / 2) + "\" cy=\"" +
                number((from.y + to.y) / 2) + "\" r=\"" + number(r * projection.scale + 6) +
                "\" fill=\"none\"/>\n";
    }
  }
  return markup + "</g>\n";
}

}  // namespace

std::string moleculeMarkup(const ViewAtoms& atoms, const MoleculeSummary& summary,
                           const PictureProjection& projection) {
  // Thin enough to read as a stick at any scale, thick enough to be seen.
  double stick = std::clamp(2 * kStickRadius * projection.scale, 2.0, 14.0);
  std::string markup = "<g stroke-linecap=\"butt\">\n";
  for (const Primitive& item : depthOrder(atoms, projection)) {
    const ViewAtom& atom = atoms[item.atom];
    if (item.other)
      markup += halfStickMarkup(atom, atoms[*item.other], projection, stick);
    else
      markup += ballMarkup(atom, toPage(projection, position(atom)),
                           ballRadius(atom.atomicNumber) * projection.scale);
  }
  markup += "</g>\n";
  // Over the balls, so that a pair too close is marked even where one hides the other.
  return markup + contactMarkup(atoms, summary, projection);
}

}  // namespace view
