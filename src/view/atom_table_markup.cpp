// Rows of plain text and numbers only: every cell goes through fixedText or is a symbol from
// the element table, so nothing in it needs escaping and the bytes are the same everywhere.
#include "view/atom_table_markup.h"

#include "view/element.h"
#include "view/fixed_text.h"

namespace view {

std::string atomTableRows(const ViewAtoms& atoms) {
  std::string rows;
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    const ViewAtom& atom = atoms[i];
    rows += "<tr><th scope=\"row\">" + std::to_string(i + 1) + "</th><td>" +
            std::string(element(atom.atomicNumber).symbol) + "</td><td>" +
            std::to_string(atom.neq) + "</td>";
    for (double value : {atom.x, atom.y, atom.z}) rows += "<td>" + fixedText(value, 5) + "</td>";
    for (double value : {atom.x, atom.y, atom.z})
      rows += "<td>" + fixedText(value / kAngstromPerBohr, 5) + "</td>";
    rows += "</tr>\n";
  }
  return rows;
}

}  // namespace view
