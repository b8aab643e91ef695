// The SVG document around the picture: its size, title and shading, the molecule, the legend.
#include "view/svg_writer.h"

#include <vector>

#include "view/ball_style.h"
#include "view/markup_text.h"
#include "view/molecule_summary.h"
#include "view/svg_legend.h"
#include "view/svg_painting.h"
#include "view/svg_projection.h"

namespace view {

std::string svgText(const ViewAtoms& atoms, const Examination& examination,
                    std::string_view sourceName, Vector3 view) {
  const MoleculeSummary& summary = examination.summary;
  // The notes come first because the document's height depends on how many rows they take.
  std::vector<LegendRow> notes = legendNotes(atoms, examination);
  int height = pictureHeight(notes.size());
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  // Holds the text between the opening quote of width and the closing quote of height, so
  // `width="` + size + `"` writes both attributes, here and on the background rect.
  std::string size = std::to_string(kSvgWidth) + "\" height=\"" + std::to_string(height);
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + size + "\" viewBox=\"0 0 " +
         std::to_string(kSvgWidth) + " " + std::to_string(height) +
         "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\">\n";
  // The formula is inserted as it is, and only the source name passes through xmlText.
  svg += "<title>" + summary.formula + " from " + xmlText(sourceName) + "</title>\n<defs>\n";
  svg += ballGradients(atoms);
  svg += "</defs>\n<rect width=\"" + size + "\" fill=\"#ffffff\"/>\n";
  // The projection is fitted here and used only for the molecule; the legend is laid out in fixed
  // page units.
  svg += moleculeMarkup(atoms, summary, fitPicture(atoms, view));
  svg += legendMarkup(atoms, summary, sourceName, notes);
  return svg + "</svg>\n";
}

}  // namespace view
