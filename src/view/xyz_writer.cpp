// XYZ text: count line, comment line, one aligned line per atom.
#include "view/xyz_writer.h"

#include "view/element.h"
#include "view/fixed_text.h"
#include "view/markup_text.h"
#include "view/message_text.h"
#include "view/molecule_summary.h"

namespace view {
namespace {

std::string rightAligned(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

}  // namespace

std::string printableName(std::string_view name) {
  std::string text;
  for (std::size_t i = 0; i < name.size();) {
    std::size_t length = utf8Length(name.substr(i));
    auto byte = static_cast<unsigned char>(name[i]);
    if (length == 0) {
      text += messageText(name.substr(i, 1));
      ++i;
    } else if (byte < 0x20 || byte == 0x7F || startsWithBidiControl(name.substr(i))) {
      text += '?';
      i += length;
    } else {
      text.append(name.substr(i, length));
      i += length;
    }
  }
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
