// XYZ text: count line, comment line, one aligned line per atom.
#include "view/xyz_writer.h"

#include "view/element.h"
#include "view/fixed_text.h"
#include "view/molecule_summary.h"

namespace view {
namespace {

std::string rightAligned(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

}  // namespace

std::string printableName(std::string_view name) {
  std::string text(name);
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return text;
}

std::string xyzText(const ViewAtoms& atoms, std::string_view sourceName) {
  std::string text = std::to_string(atoms.size()) + "\n";
  text += hillFormula(atoms) + " from " + printableName(sourceName) + "; NEQ class per atom:";
  for (const ViewAtom& atom : atoms) text.append(" ").append(std::to_string(atom.neq));
  text += "\n";
  for (const ViewAtom& atom : atoms) {
    std::string_view symbol = element(atom.atomicNumber).symbol;
    text.append(symbol).append(3 - symbol.size(), ' ');
    // A blank before every field, however wide the value: a coordinate of 100000 or more
    // would otherwise run into the field before it.
    for (double value : {atom.x, atom.y, atom.z})
      text.append(" ").append(rightAligned(fixedText(value, 5), 10));
    text.push_back('\n');
  }
  return text;
}

}  // namespace view
