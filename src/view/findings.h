// What is wrong with a geometry, found once from the atoms and then told in the same words on
// standard error, in the picture's legend and in the page's legend, and by the exit status.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "view/atom_table.h"
#include "view/molecule_summary.h"

namespace view {

/// Two B atoms closer than this, in angstrom, are one point to the eye and to any calculation:
/// the shortest bond there is, H-H, is 0.74.
inline constexpr double kCoincidingDistance = 0.1;

/// An A-A-B angle of this many degrees or less puts the B atom beside or behind its A atom as
/// seen from the other A: the programs build the angle over 90 degrees, so a distance was
/// typed negative.
inline constexpr double kWrongSideAngle = 90.0;

/// Two B atoms of one A at a B-A-B angle under this many degrees are nearer each other than
/// their A atom (for equal A-B lengths the B...B distance is 2 sin(angle/2) times A-B). Only
/// atoms bound to each other come so close, a side-on ligand such as H2 or O2, and this
/// molecule has no such bond; the smallest angle between two separate ligands of one atom is
/// near 70 degrees (seven- and eight-coordinate atoms). An A2H6 typed with an A-A-B angle of
/// 160 degrees has H-A-H angles of 34.5, whatever its A-H length; ethane's are 109.5.
inline constexpr double kCrowdedAngle = 60.0;

/// True for a contact whose atoms, as printed, are less than kCoincidingDistance apart.
bool coincide(const Contact& contact);

enum class FindingKind {
  Bond,        ///< a bond outside the band of its kind (bond_check.h)
  Coinciding,  ///< B atoms on one point
  Contact,     ///< B atoms closer than the sum of their covalent radii
  WrongSide,   ///< B atoms at an A-A-B angle of 90 degrees or less
  Crowded,     ///< B-A-B angles under kCrowdedAngle
};

/// One kind of problem, with every instance of it counted: the six B atoms of a symmetric
/// molecule are wrong together, and one line says so.
struct Finding {
  FindingKind kind = FindingKind::Bond;
  std::string_view atom;   ///< element symbol: the bond's first atom, or the B atom
  std::string_view other;  ///< the bond's second atom, or the A atom (the B atom for pairs)
  int count = 0;           ///< bonds, pairs of atoms, atoms or angles
  double value = 0.0;      ///< angstrom or degrees: the length, the closest pair, the angle
  /// Angstrom (the covalent radii's sum) for bonds and contacts, degrees for the angles.
  double reference = 0.0;
  /// Every instance counted has the value and reference as printed; otherwise the text gives
  /// the closest one.
  bool allAlike = true;
};

/// The summary and the findings made from it.
struct Examination {
  MoleculeSummary summary;
  std::vector<Finding> findings;  ///< bonds first, then pairs, then angles
};

Examination examine(const ViewAtoms& atoms);

/// The typography of a text: the dash between bonded symbols, the mark between atoms that are
/// not bonded, and the units with their space.
struct Wording {
  std::string_view dash;
  std::string_view notBonded;
  std::string_view angstrom;
  std::string_view degrees;
};

/// Plain characters for a terminal of any code page.
inline constexpr Wording kTerminalWording{"-", "...", " angstrom", " degrees"};

/// The finding in plain words, the same for every output but for `wording`:
///   "C-C bond is 1.000 angstrom, far shorter than the 1.520 angstrom its covalent radii give"
///   "6 H...H contacts at 0.500 angstrom, under the 0.620 angstrom radii sum"
///   "6 H...H pairs coincide, 0.003 angstrom apart"
///   "6 H atoms are on the wrong side of their C atom, the C-C-H angle is 70.53 degrees, not
///    over 90 degrees"
///   "6 H-C-H angles are 34.47 degrees, under the 60 degrees below which the H atoms crowd
///    together"
std::string findingText(const Finding& finding, const Wording& wording);

/// The finding that the legends show as their closest B atoms: the coinciding pairs, else the
/// contacts; null when no B atoms come too close.
const Finding* closestFinding(const std::vector<Finding>& findings);

}  // namespace view
