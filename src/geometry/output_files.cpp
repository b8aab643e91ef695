// The two output files, record by record: coordinates in bohr and the "f01" atom table.
#include "geometry/output_files.h"

#include "geometry/f01_layout.h"
#include "recio/layout.h"
#include "recio/write.h"

namespace geometry {

namespace {

using recio::FormatItem;

constexpr FormatItem kCoordinateCount[] = {recio::literal("    8")};
constexpr FormatItem kCoordinateOnes[] = {
    recio::literal("    1    1    1    1    1    1    1    1")};
constexpr FormatItem kCoordinateFlags[] = {
    recio::literal("    1    1    1    1    2    0    2    0")};
// 3D20.10, I5: x, y, z in bohr and the NEQ class.
constexpr FormatItem kCoordinateRow[] = {recio::exponentField(20, 10, 3), recio::integerField(5)};

constexpr FormatItem kTableHeader[] = {recio::literal(f01::kTableHeader)};

constexpr std::uint8_t columns(std::size_t n) { return static_cast<std::uint8_t>(n); }

// 2X, I3, 1X, I4, 3(F10.5): atomic number, NEQ class, x, y, z in angstrom.
constexpr FormatItem kTableRow[] = {
    recio::skip(f01::kAtomicNumber.first - 1),
    recio::integerField(columns(f01::kAtomicNumber.width)),
    recio::skip(f01::kNeq.first - (f01::kAtomicNumber.first + f01::kAtomicNumber.width)),
    recio::integerField(columns(f01::kNeq.width)),
    recio::groupBegin(3),
    recio::fixedField(columns(f01::kX.width), columns(f01::kCoordinateDecimals)),
    recio::groupEnd()};
constexpr FormatItem kTableRule[] = {
    recio::literal("---------------------------------------------")};
constexpr FormatItem kTableChargeHeader[] = {
    recio::literal("|NEQ||  CHG   ||U/D||   RD   ||   VD   |    1")};
constexpr FormatItem kTableUnitLine[] = {
    recio::literal("    0     Unit     (0:angstrom  1:atomic)")};
constexpr FormatItem kTableMpLine[] = {recio::literal("    0     M.P.     (0:No        1:Yes   )")};
constexpr FormatItem kTableSampleLine[] = {
    recio::literal("20000     Sample Point ( <100000, =0 autoset )")};

}  // namespace

void writeCoordinateFile(const AtomTable& bohrTable) {
  recio::writeFormatted(kCoordinateUnit, kCoordinateCount);
  recio::writeFormatted(kCoordinateUnit, kCoordinateOnes);
  recio::writeFormatted(kCoordinateUnit, kCoordinateFlags);
  for (const AtomRow& row : bohrTable) {
    recio::writeFormatted(kCoordinateUnit, kCoordinateRow, {row.x, row.y, row.z, row.neq});
  }
}

void writeInputTableFile(const AtomTable& angstromTable, std::string_view spinFlagLine) {
  recio::writeFormatted(kInputTableUnit, kTableHeader);
  for (const AtomRow& row : angstromTable) {
    recio::writeFormatted(kInputTableUnit, kTableRow,
                          {row.atomicNumber, row.neq, row.x, row.y, row.z});
  }
  recio::writeFormatted(kInputTableUnit, kTableRule);
  recio::writeFormatted(kInputTableUnit, kTableChargeHeader);
  recio::writeFormatted(kInputTableUnit, kTableRule);
  recio::writeFormatted(kInputTableUnit, kTableUnitLine);
  // The spin flag is the one line that tells the two builds' tables apart.
  const FormatItem spinFlag[] = {recio::literal(spinFlagLine)};
  recio::writeFormatted(kInputTableUnit, spinFlag);
  recio::writeFormatted(kInputTableUnit, kTableMpLine);
  recio::writeFormatted(kInputTableUnit, kTableSampleLine);
}

}  // namespace geometry
