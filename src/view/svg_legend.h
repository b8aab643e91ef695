// The picture's legend below the molecule: formula, source, lengths and angles, then the notes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "view/atom_table.h"
#include "view/findings.h"
#include "view/molecule_summary.h"

namespace view {

/// One row of the legend's notes, across the whole width.
struct LegendRow {
  std::string text;
  bool wrong = false;     ///< red
  bool indented = false;  ///< the rest of a sentence
};

/// The closest B atoms and a warning for each finding, red when something is wrong: B atoms too
/// close take the place of the closest pair. A sentence too long for one row (a warning, a count of contacts: about 85
/// characters, twice what a row holds) is broken after its first comma, the rest indented.
std::vector<LegendRow> legendNotes(const ViewAtoms& atoms, const Examination& examination);

/// The whole picture's height: the molecule's part and the legend with `noteRows` notes.
int pictureHeight(std::size_t noteRows);

/// The legend's markup, from a rule under the molecule down to its last note.
std::string legendMarkup(const ViewAtoms& atoms, const MoleculeSummary& summary,
                         std::string_view sourceName, const std::vector<LegendRow>& notes);

}  // namespace view
