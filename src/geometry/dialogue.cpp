// The run itself: both files connected, the banner, the five questions and their checks, the files.
#include "geometry/dialogue.h"

#include "geometry/output_files.h"
#include "recio/layout.h"
#include "recio/open_unit.h"
#include "recio/read.h"
#include "recio/write.h"

namespace geometry {

namespace {

using recio::FormatItem;

constexpr std::string_view kTypeLine = "*** for A2B6 type molecule (e. g. C2H6)";
constexpr std::string_view kAsteriskLine = "     ***********************************************";

// Each prompt keeps its line open so that the answer is typed behind it.
constexpr FormatItem kPromptCentralAtom[] = {
    recio::recordEnd(), recio::skip(3),
    recio::literal("Input Atomic Number(Z) (1 < Z < 94) of Central Atom A, Z = ? "),
    recio::noAdvance()};
constexpr FormatItem kPromptTerminalAtom[] = {
    recio::recordEnd(), recio::skip(3),
    recio::literal("Input Atomic Number(Z) (1 < Z < 94) of Terminal Atom B, Z = ? "),
    recio::noAdvance()};
constexpr FormatItem kPromptDistanceAA[] = {recio::recordEnd(), recio::skip(3),
                                            recio::literal("Input Distance(angstrom), A - A = ? "),
                                            recio::noAdvance()};
constexpr FormatItem kPromptDistanceAB[] = {recio::recordEnd(), recio::skip(3),
                                            recio::literal("Input Distance(angstrom), A - B = ? "),
                                            recio::noAdvance()};
constexpr FormatItem kPromptAngle[] = {
    recio::recordEnd(), recio::skip(3),
    recio::literal("Input Angle(degree)( 90 deg.< Angle < 180 deg.), A-A-B = ? "),
    recio::noAdvance()};

constexpr FormatItem kErrorHead[] = {recio::recordEnd(2), recio::literal(kAsteriskLine)};
constexpr FormatItem kAtomicNumberError[] = {
    recio::literal("     *** Error *** Atomic Number(Z) (1 < Z < 94) ***")};
constexpr FormatItem kAngleError[] = {
    recio::literal("     *** Error *** A-A-B ( 90 deg.< Angle < 180 deg.)")};
constexpr FormatItem kErrorTail[] = {recio::literal(kAsteriskLine), recio::recordEnd()};

void writeErrorBanner(recio::Layout message) {
  recio::writeFormatted(kErrorHead);
  recio::writeFormatted(message);
  recio::writeFormatted(kErrorTail);
}

// A null answer leaves the target as it was, so a rejected value is rejected again.
void askAtomicNumber(recio::Layout prompt, std::int32_t& target) {
  for (;;) {
    recio::writeFormatted(prompt);
    recio::readInteger(target);
    if (isAcceptedAtomicNumber(target)) return;
    writeErrorBanner(kAtomicNumberError);
  }
}

void openOutputFile(std::int32_t unit, std::string_view name) {
  recio::openUnit(unit, name, "sequential", "unknown", "formatted");
}

}  // namespace

void runDialogue(const BuildVariant& variant) {
  // Both files are connected before the first word is shown, so a name that cannot be
  // used stops the run before the user has typed anything.
  openOutputFile(kCoordinateUnit, variant.coordinateFileName);
  openOutputFile(kInputTableUnit, "f01");

  const FormatItem banner[] = {recio::recordEnd(), recio::literal(variant.bannerLine),
                               recio::recordEnd(), recio::literal(kTypeLine)};
  recio::writeFormatted(banner);

  MoleculeInput input;
  askAtomicNumber(kPromptCentralAtom, input.atomicNumberA);
  askAtomicNumber(kPromptTerminalAtom, input.atomicNumberB);
  // Distances are deliberately unchecked: zero and negative values have their uses.
  recio::writeFormatted(kPromptDistanceAA);
  recio::readReal(input.distanceAA);
  recio::writeFormatted(kPromptDistanceAB);
  recio::readReal(input.distanceAB);
  for (;;) {
    recio::writeFormatted(kPromptAngle);
    recio::readReal(input.angleAAB);
    if (isAcceptedAngle(input.angleAAB)) break;
    writeErrorBanner(kAngleError);
  }

  const Geometry geometry = computeGeometry(input);
  writeCoordinateFile(geometry.bohrTable);
  writeInputTableFile(geometry.angstromTable, variant.spinFlagLine);
}

}  // namespace geometry
