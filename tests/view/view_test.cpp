// The pieces of morva-view: reading the atom table, formula and geometry, XYZ, SVG and HTML text.
#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <numbers>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "geometry/geometry.h"
#include "view/atom_table.h"
#include "view/bond_check.h"
#include "view/command_line.h"
#include "view/element.h"
#include "view/findings.h"
#include "view/fixed_text.h"
#include "view/html_writer.h"
#include "view/message_text.h"
#include "view/molecule_summary.h"
#include "view/svg_writer.h"
#include "view/vector3.h"
#include "view/xyz_writer.h"

namespace {

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(MORVA_SOURCE_DIR) + "/tests/view/fixtures/" + name,
                   std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

/// The picture and the page with the atoms' own examination, as morva-view makes them.
std::string svgOf(const view::ViewAtoms& atoms, std::string_view name, view::Vector3 direction) {
  return view::svgText(atoms, view::examine(atoms), name, direction);
}
std::string htmlOf(const view::ViewAtoms& atoms, std::string_view name, view::Vector3 direction) {
  return view::htmlText(atoms, view::examine(atoms), name, direction);
}

/// The ethane table with record `record` (1-based) replaced by `replacement`.
std::string withRecord(int record, const std::string& replacement) {
  std::string text = fixture("ethane.f01");
  std::size_t start = 0;
  for (int i = 1; i < record; ++i) start = text.find("\r\n", start) + 2;
  std::size_t end = text.find("\r\n", start);
  return text.replace(start, end - start, replacement);
}

/// The ethane table cut after `records` records.
std::string firstRecords(int records) {
  std::string text = fixture("ethane.f01");
  std::size_t end = 0;
  for (int i = 0; i < records; ++i) end = text.find("\r\n", end) + 2;
  return text.substr(0, end);
}

TEST(AtomTable, ReadsEveryColumnOfEthane) {
  view::AtomTableResult table = view::readAtomTable(fixture("ethane.f01"));
  ASSERT_EQ(table.error, "");
  const view::ViewAtom& a = table.atoms[1];
  EXPECT_EQ(a.atomicNumber, 6);
  EXPECT_EQ(a.neq, 1);
  EXPECT_EQ(a.z, -0.77);
  const view::ViewAtom& b = table.atoms[4];
  EXPECT_EQ(b.atomicNumber, 1);
  EXPECT_EQ(b.neq, 2);
  EXPECT_EQ(b.x, -0.51383);
  EXPECT_EQ(b.y, -0.88999);
  EXPECT_EQ(b.z, 1.13331);
}

TEST(AtomTable, SkipsAByteOrderMark) {
  view::AtomTableResult table = view::readAtomTable("\xEF\xBB\xBF" + fixture("ethane.f01"));
  ASSERT_EQ(table.error, "");
  EXPECT_EQ(table.atoms[7].z, -1.13331);
}

TEST(AtomTable, AcceptsLineFeedsAndFieldsThatTouch) {
  std::string text = fixture("ethane.f01");
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  ASSERT_EQ(view::readAtomTable(text).error, "");
  // Widest values of F10.5: a negative one fills its ten columns and meets the field before it.
  std::string row = "   17    29999.99999-999.99999-999.99999";
  std::size_t start = text.find('\n', text.find('\n') + 1) + 1;
  text.replace(start, text.find('\n', start) - start, row);
  view::AtomTableResult table = view::readAtomTable(text);
  ASSERT_EQ(table.error, "");
  EXPECT_EQ(table.atoms[1].atomicNumber, 17);
  EXPECT_EQ(table.atoms[1].x, 9999.99999);
  EXPECT_EQ(table.atoms[1].y, -999.99999);
  EXPECT_EQ(table.atoms[1].z, -999.99999);
}

TEST(AtomTable, RejectsWhatIsNotAUsableTable) {
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"empty", "", "the file is empty, not an \"f01\" atom table"},
      {"other text", "8\nethane\n", "not an \"f01\" atom table: record 1 is not the column header"},
      {"coordinate file", "    8\r\n    1    1    1\r\n", "record 1 is not the column header"},
      {"z too large", withRecord(3, "    6    1   0.00000   0.00000**********"),
       "record 3, columns 31-40: the z coordinate is all asterisks (its value was too large"},
      {"x too large", withRecord(9, "    1    2**********   0.00000   1.00000"),
       "record 9, columns 11-20: the x coordinate is all asterisks"},
      {"atomic number 0", withRecord(2, "    0    1   0.00000   0.00000   0.77000"),
       "record 2, columns 3-5: atomic number 0 is outside 1 to 94"},
      {"atomic number 95", withRecord(4, "   95    2   1.02767   0.00000   1.13331"),
       "record 4, columns 3-5: atomic number 95 is outside 1 to 94"},
      {"atomic number asterisks", withRecord(4, "  ***    2   1.02767   0.00000   1.13331"),
       "record 4, columns 3-5: the atomic number is all asterisks"},
      {"blank NEQ", withRecord(5, "    1        1.02767   0.00000   1.13331"),
       "record 5, columns 7-10: the NEQ class is blank"},
      {"letters", withRecord(6, "    1    2   1.0x767   0.00000   1.13331"),
       "record 6, columns 11-20: the x coordinate \"1.0x767\" is not a number"},
      // Control bytes from a crafted file reach the terminal escaped, never raw.
      {"escape sequence", withRecord(6, "    1    2   \x1B]0;x\x07\xFF   0.00000   1.13331"),
       "the x coordinate \"\\x1B]0;x\\x07\\xFF\" is not a number"},
      {"byte-order mark twice", "\xEF\xBB\xBF" + fixture("ethane.f01").insert(0, "\xEF\xBB\xBF"),
       "record 1 is not the column header"},
      {"infinity", withRecord(6, "    1    2       inf   0.00000   1.13331"),
       "the x coordinate \"inf\" is not a number"},
      {"shifted columns", withRecord(7, "   1    2   1.02767   0.00000   1.13331"),
       "record 7 is not an atom row of 40 fixed columns"},
      {"row too long", withRecord(7, "    1    2   1.02767   0.00000   1.13331   1.0"),
       "record 7 is not an atom row of 40 fixed columns"},
      {"header only", firstRecords(1), "fewer than eight atom rows: found 0"},
      {"cut at the end of the file", firstRecords(6), "fewer than eight atom rows: found 5"},
      {"separator after five rows",
       firstRecords(6) + "---------------------------------------------\r\n" +
           fixture("ethane.f01").substr(firstRecords(9).size()),
       "fewer than eight atom rows: found 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NE(view::readAtomTable(c.text).error.find(c.message), std::string::npos)
        << view::readAtomTable(c.text).error;
  }
}

TEST(MoleculeSummary, RecoversFormulaLengthsAndAngle) {
  struct Case {
    const char* fixture;
    const char* formula;
    double distanceAA, distanceAB, angle, distanceBB;
  };
  // The closest B atoms are two of one A: 2 sin(60 deg) times their distance from the axis.
  const Case cases[] = {{"ethane.f01", "C2H6", 1.54, 1.09, 109.47, 1.77997},
                        {"disilicon-hexachloride.f01", "Cl6Si2", 2.32, 2.02, 109.5, 3.29806},
                        {"u2np6-crowded.f01", "Np6U2", 3.9, 3.9, 146.0, 3.77734}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    view::MoleculeSummary summary = view::summarize(view::readAtomTable(fixture(c.fixture)).atoms);
    EXPECT_EQ(summary.formula, c.formula);
    // Five written decimals leave about five correct digits in what comes back.
    EXPECT_NEAR(summary.distanceAA, c.distanceAA, 1e-5);
    EXPECT_NEAR(summary.distanceAB, c.distanceAB, 1e-5);
    EXPECT_NEAR(summary.angleAAB, c.angle, 1e-2);
    EXPECT_NEAR(summary.distanceBB, c.distanceBB, 1e-5);
    // Three B atoms at angle a to the axis, 120 degrees apart around it:
    // cos(B-A-B) = cos^2 a - sin^2 a / 2, with a = 180 degrees less the A-A-B angle.
    double axial = std::cos((180.0 - c.angle) * std::numbers::pi / 180.0);
    double bab = std::acos(axial * axial - (1 - axial * axial) / 2) * 180.0 / std::numbers::pi;
    EXPECT_NEAR(summary.angleBAB, bab, 1e-2);
    // The programs place the two groups staggered, atom 6 opposite atom 3.
    EXPECT_NEAR(summary.dihedralBAAB, 180.0, 1e-2);
    const auto [i, j] = summary.closestBB;
    EXPECT_TRUE(i >= 2 && j > i && j <= 7 && (i < 5) == (j < 5)) << i << " " << j;
  }
}

TEST(MoleculeSummary, DihedralAnglesKeepTheirSign) {
  // Atom a along x, the axis b-c along z, atom d turned by phi about it: the dihedral is phi,
  // positive when the near bond turns clockwise onto the far one, seen from b towards c.
  const view::Vector3 a{1, 0, 0}, b{0, 0, 0}, c{0, 0, 1.5};
  for (double phi : {0.0, 60.0, -60.0, 120.0, -150.0, 180.0}) {
    double r = phi * std::numbers::pi / 180.0;
    EXPECT_NEAR(view::dihedralDegrees(a, b, c, {2 * std::cos(r), 2 * std::sin(r), 1.5}), phi, 1e-9)
        << phi;
  }
  EXPECT_EQ(view::dihedralDegrees(a, b, c, {-2, -1e-17, 1.5}), 180.0);  // never -180
  EXPECT_TRUE(std::isnan(view::dihedralDegrees({0, 0, -1}, b, c, {1, 0, 2})));
  EXPECT_TRUE(std::isnan(view::angleDegrees(a, b, b)));
}

TEST(MoleculeSummary, HillOrderAndDegenerateGeometry) {
  view::ViewAtoms atoms{};
  for (view::ViewAtom& atom : atoms) atom = {1, 2, 0.0, 0.0, 0.0};
  atoms[0].atomicNumber = atoms[1].atomicNumber = 7;
  EXPECT_EQ(view::hillFormula(atoms), "H6N2");  // no carbon: hydrogen takes its alphabetic place
  atoms[2].atomicNumber = 6;
  EXPECT_EQ(view::hillFormula(atoms), "CH5N2");  // carbon first, hydrogen next, no count of one
  // Both A atoms on one point: the lengths are zero and there is no angle to report.
  view::MoleculeSummary summary = view::summarize(atoms);
  EXPECT_EQ(summary.distanceAA, 0.0);
  EXPECT_TRUE(std::isnan(summary.angleAAB));
  EXPECT_NE(svgOf(atoms, "f01", view::kDefaultView).find("undefined"), std::string::npos);
  EXPECT_NE(htmlOf(atoms, "f01", view::kDefaultView).find("undefined"), std::string::npos);
}

TEST(Element, TableIsCompleteAndOrdered) {
  std::set<std::string_view> symbols;
  for (int z = view::kFirstAtomicNumber; z <= view::kLastAtomicNumber; ++z) {
    const view::Element& e = view::element(z);
    EXPECT_TRUE(symbols.insert(e.symbol).second) << "symbol repeated at " << z;
    EXPECT_GT(e.covalentRadius, 0.2) << z;
    EXPECT_LT(e.covalentRadius, 3.0) << z;
  }
  const std::pair<int, std::string_view> spotChecks[] = {
      {1, "H"}, {6, "C"}, {14, "Si"}, {17, "Cl"}, {26, "Fe"}, {53, "I"}, {79, "Au"}, {92, "U"}};
  for (auto [z, symbol] : spotChecks) EXPECT_EQ(view::element(z).symbol, symbol);
  EXPECT_FALSE(view::isKnownElement(0));
  EXPECT_FALSE(view::isKnownElement(95));
}

TEST(FixedText, RoundsWithoutASignForZero) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  const Case cases[] = {{-0.0, 5, "0.00000"},       {-0.000004, 5, "0.00000"},
                        {-0.000006, 5, "-0.00001"}, {1.13331, 5, "1.13331"},
                        {109.4712206, 2, "109.47"}, {-1234.5, 0, "-1234"},
                        {INFINITY, 2, "inf"},       {NAN, 2, "nan"}};
  for (const Case& c : cases) EXPECT_EQ(view::fixedText(c.value, c.decimals), c.text) << c.value;
}

TEST(Golden, EthaneXyzSvgAndHtml) {
  view::ViewAtoms atoms = view::readAtomTable(fixture("ethane.f01")).atoms;
  EXPECT_EQ(view::xyzText(atoms, "ethane.f01"), fixture("ethane.xyz"));
  EXPECT_EQ(svgOf(atoms, "ethane.f01", view::kDefaultView), fixture("ethane.svg"));
  // After a change to src/view/page, renew the golden page with
  //   cd tests/view/fixtures && ../../../build/default/morva-view ethane.f01 --html ethane.html
  EXPECT_EQ(htmlOf(atoms, "ethane.f01", view::kDefaultView), fixture("ethane.html"));
}

/// How often `part` occurs in `text`.
std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(Html, IsOneSelfContainedPageWithEveryFieldFilled) {
  view::ViewAtoms atoms = view::readAtomTable(fixture("ethane.f01")).atoms;
  std::string html = htmlOf(atoms, "a<b>&\"c'\x01\xff.f01", view::kDefaultView);
  EXPECT_EQ(html.rfind("<!DOCTYPE html>\n", 0), 0u);
  EXPECT_EQ(html.find("{{"), std::string::npos);
  // Two script elements (the data and the code), one style; nothing ends them early.
  EXPECT_EQ(count(html, "<script"), 2u);
  EXPECT_EQ(count(html, "</script"), 2u);
  EXPECT_EQ(count(html, "</style"), 1u);
  // Nothing that a browser would fetch: no address but the SVG namespace's name, no reference
  // but to the page's own gradients.
  for (const char* link : {"src=", "href=", "@import", "@font-face", "<link", "fetch(", "XMLHttp"})
    EXPECT_EQ(html.find(link), std::string::npos) << link;
  EXPECT_EQ(count(html, "://"), count(html, "\"http://www.w3.org/2000/svg\""));
  EXPECT_EQ(count(html, "url("), count(html, "url(#ball-"));
  EXPECT_NE(html.find("Content-Security-Policy\" content=\"default-src 'none'"), std::string::npos);
  // The name is text in the title, the label and the legend, never markup.
  EXPECT_EQ(count(html, "a&lt;b&gt;&amp;&quot;c&apos;??.f01"), 3u);
  EXPECT_EQ(html.find("a<b>"), std::string::npos);
  // Any length of view vector gives the same page.
  EXPECT_EQ(htmlOf(atoms, "f01", {5, 3.6, 8.5}),
            htmlOf(atoms, "f01", view::kDefaultView));
}

TEST(Html, MarksBAtomsCloserThanTheirCovalentRadii) {
  view::ViewAtoms atoms = view::readAtomTable(fixture("ethane.f01")).atoms;
  std::string plain = htmlOf(atoms, "f01", view::kDefaultView);
  EXPECT_NE(
      plain.find(
          "<dt>closest H\xC2\xB7\xC2\xB7\xC2\xB7H</dt><dd id=\"closest\">1.780&#160;\xC3\x85</dd>"),
      std::string::npos);
  EXPECT_NE(plain.find("\"contacts\": [], \"coinciding\": []}"), std::string::npos);
  // Hydrogen 6 moved to 0.5 angstrom from hydrogen 8: closer than 2 x 0.31.
  atoms[5] = {1, 2, 0.51383, -0.38999, -1.13331};
  view::MoleculeSummary summary = view::summarize(atoms);
  EXPECT_TRUE(summary.tooCloseBB);
  EXPECT_EQ(summary.closestBB, (std::array<std::size_t, 2>{5, 7}));
  std::string close = htmlOf(atoms, "f01", view::kDefaultView);
  // The distance and the sum it is compared with, rounded alike.
  EXPECT_NE(close.find("<dd class=\"close\" id=\"closest\">1 H\xC2\xB7\xC2\xB7\xC2\xB7H contact at "
                       "0.500&#160;\xC3\x85, under the 0.620&#160;\xC3\x85 radii sum</dd>"),
            std::string::npos);
  EXPECT_NE(close.find("\"contacts\": [[5, 7]], \"coinciding\": []}"), std::string::npos);
  // Exactly the sum is no overlap, nor is a distance that reads as the sum: the legend never
  // says "at 0.620, under the 0.620 radii sum". One that reads less is.
  for (auto [gap, contact] : {std::pair{0.62, false}, std::pair{0.6196, false},
                              std::pair{0.6194, true}}) {
    atoms[5].y = -0.88999 + gap;
    EXPECT_EQ(view::summarize(atoms).tooCloseBB, contact) << gap;
    EXPECT_EQ(view::summarize(atoms).contacts.size(), contact ? 1u : 0u) << gap;
  }
  EXPECT_NE(htmlOf(atoms, "f01", view::kDefaultView).find("contact at 0.619&#160;\xC3\x85, under"),
            std::string::npos);
}

// A symmetric molecule has its close pairs in sets: each one is marked and counted.
TEST(Legends, CountAndMarkEveryCloseBPair) {
  view::ViewAtoms atoms = view::readAtomTable(fixture("u2np6-crowded.f01")).atoms;
  const std::string contacts = "6 Np\xC2\xB7\xC2\xB7\xC2\xB7Np contacts at 3.777";
  std::string html = htmlOf(atoms, "f01", view::kDefaultView);
  EXPECT_NE(html.find(contacts + "&#160;\xC3\x85, under the 3.800&#160;\xC3\x85 radii sum</dd>"),
            std::string::npos);
  EXPECT_NE(html.find("\"contacts\": [[2, 3], [2, 4], [3, 4], [5, 6], [5, 7], [6, 7]], "
                      "\"coinciding\": []}"),
            std::string::npos);
  std::string svg = svgOf(atoms, "f01", view::kDefaultView);
  // The sentence is broken after its comma to fit the picture's width.
  EXPECT_NE(
      svg.find(contacts + " \xC3\x85,</text>\n<text x=\"40.00\" y=\"538.00\" font-size=\"13\" "
                          "fill=\"#d01010\">under the 3.800 \xC3\x85 radii sum</text>"),
      std::string::npos);
  std::size_t group =
      svg.find("<g stroke=\"#d01010\" stroke-width=\"2\" stroke-dasharray=\"6 4\">");
  ASSERT_NE(group, std::string::npos);
  std::string dashed = svg.substr(group, svg.find("</g>", group) - group);
  EXPECT_EQ(count(dashed, "<line "), 6u);
  // Drawn over the balls, so that no ball hides a contact.
  EXPECT_GT(group, svg.rfind("<circle"));
  // Pairs that differ are counted from the closest one.
  atoms[7].x *= 0.99;
  EXPECT_NE(htmlOf(atoms, "f01", view::kDefaultView)
                .find("6 Np\xC2\xB7\xC2\xB7\xC2\xB7Np contacts, the closest at "),
            std::string::npos);
  EXPECT_EQ(
      svgOf(view::readAtomTable(fixture("ethane.f01")).atoms, "f01", view::kDefaultView)
          .find("stroke-dasharray"),
      std::string::npos);
}

/// The table the programs write for these five answers, coordinates rounded as "f01" has them.
view::ViewAtoms molecule(int a, int b, double distanceAA, double distanceAB, double angle) {
  geometry::Geometry made = geometry::computeGeometry({a, b, distanceAA, distanceAB, angle});
  view::ViewAtoms atoms{};
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    const geometry::AtomRow& row = made.angstromTable[i];
    atoms[i] = {row.atomicNumber, row.neq, view::roundedValue(row.x, 5),
                view::roundedValue(row.y, 5), view::roundedValue(row.z, 5)};
  }
  return atoms;
}

/// The findings as standard error prints them, one a line.
std::string printed(const view::ViewAtoms& atoms) {
  std::string text;
  for (const view::Finding& finding : view::examine(atoms).findings)
    text += view::findingText(finding, view::kTerminalWording) + "\n";
  return text;
}

// Real molecules typed with their literature lengths and angles pass, metal-metal multiple
// bonds among them; the slips a chemist makes when typing the distances, and geometries that
// collide, are named.
TEST(Findings, PassRealMoleculesAndNameTypingSlips) {
  struct Case {
    const char* what;
    view::ViewAtoms atoms;
    std::string lines;  ///< as printed on standard error
  };
  const std::string shortCC = "C-C bond is 1.000 angstrom, far shorter than the 1.520 angstrom "
                              "its covalent radii give\n";
  const Case cases[] = {
      {"C2H6", molecule(6, 1, 1.535, 1.094, 111.2), ""},
      {"Si2Cl6", molecule(14, 17, 2.32, 2.01, 109.7), ""},
      // Mo-Mo and W-W triple bonds at 0.72 and 0.71 of their radii sums, Re-Re quadruple 0.74.
      {"Mo2(NMe2)6 as Mo2N6", molecule(42, 7, 2.214, 1.98, 103.7), ""},
      {"W2(NMe2)6 as W2N6", molecule(74, 7, 2.294, 1.97, 103.5), ""},
      {"[Re2Cl8]2- as Re2Cl6", molecule(75, 17, 2.241, 2.29, 104), ""},
      {"U2Np6 far apart", molecule(92, 93, 3.9, 3.9, 120), ""},
      {"1,54 read as 1", molecule(6, 1, 1.0, 1.094, 111.2), shortCC},
      {"lengths swapped", molecule(6, 1, 1.094, 1.535, 111.2),
       "C-C bond is 1.094 angstrom, far shorter than the 1.520 angstrom its covalent radii give\n"
       "6 C-H bonds are 1.535 angstrom, far longer than the 1.070 angstrom their covalent radii "
       "give\n"},
      {"15.4", molecule(6, 1, 15.4, 1.094, 111.2),
       "C-C bond is 15.400 angstrom, far longer than the 1.520 angstrom its covalent radii give\n"},
      {"0.154", molecule(6, 1, 0.154, 1.094, 111.2),
       "C-C bond is 0.154 angstrom, far shorter than the 1.520 angstrom its covalent radii give\n"},
      {"both in bohr", molecule(6, 1, 1.535 / 0.529177, 1.094 / 0.529177, 111.2),
       "C-C bond is 2.901 angstrom, far longer than the 1.520 angstrom its covalent radii give\n"
       "6 C-H bonds are 2.067 angstrom, far longer than the 1.070 angstrom their covalent radii "
       "give\n"},
      {"Mo2N6 in bohr", molecule(42, 7, 2.214 / 0.529177, 1.98 / 0.529177, 103.7),
       "Mo-Mo bond is 4.184 angstrom, far longer than the 3.080 angstrom its covalent radii "
       "give\n"
       "6 Mo-N bonds are 3.742 angstrom, far longer than the 2.250 angstrom their covalent radii "
       "give\n"},
      // A minus sign typed on either distance turns the B atoms through their A atom.
      {"A-B typed negative", molecule(6, 1, 1.54, -1.09, 109.47),
       "6 H atoms are on the wrong side of their C atom, the C-C-H angle is 70.53 degrees, not "
       "over 90 degrees\n"},
      {"A-A typed negative", molecule(6, 1, -1.54, 1.09, 109.47),
       "6 H atoms are on the wrong side of their C atom, the C-C-H angle is 70.53 degrees, not "
       "over 90 degrees\n"},
      // At 160 degrees the H atoms of one carbon stand 0.65 apart, just beyond their radii sum.
      {"ethane at 160 degrees", molecule(6, 1, 1.54, 1.09, 160),
       "6 H-C-H angles are 34.46 degrees, under the 60 degrees below which the H atoms crowd "
       "together\n"},
      {"disilane at 160 degrees", molecule(14, 1, 2.33, 1.48, 160),
       "6 H-Si-H angles are 34.46 degrees, under the 60 degrees below which the H atoms crowd "
       "together\n"},
      {"ethane at 179.9 degrees", molecule(6, 1, 1.54, 1.09, 179.9),
       "6 H...H pairs coincide, 0.003 angstrom apart\n"
       "6 H-C-H angles are 0.17 degrees, under the 60 degrees below which the H atoms crowd "
       "together\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(printed(c.atoms), c.lines) << c.what;
  // The fixtures of the other tests say the same.
  EXPECT_EQ(printed(view::readAtomTable(fixture("ethane-decimal-comma.f01")).atoms), shortCC);
  EXPECT_EQ(printed(view::readAtomTable(fixture("disilicon-hexachloride.f01")).atoms), "");
}

TEST(Findings, BandEdgesByKindOfBond) {
  struct Case {
    int element;
    double distance;
    bool flagged;
  };
  // C-C against 1.52 angstrom: 0.75 of it is 1.14, 1.3 of it 1.976. Mo-Mo against 3.08: 0.60
  // of it is 1.848, and 1.2 angstrom (0.39) is no bond even between metals.
  const Case cases[] = {{6, 1.13, true},  {6, 1.15, false}, {6, 1.97, false}, {6, 1.99, true},
                        {42, 1.84, true}, {42, 1.86, false}, {42, 4.00, false}, {42, 4.01, true},
                        {42, 1.2, true}};
  for (const Case& c : cases) {
    view::ViewAtoms atoms = view::readAtomTable(fixture("ethane.f01")).atoms;
    atoms[0].atomicNumber = atoms[1].atomicNumber = c.element;
    atoms[0].z = c.distance / 2;
    atoms[1].z = -c.distance / 2;
    // The A-A bond comes first; the A-H bonds of this table say nothing of the metal band.
    std::vector<view::BondWarning> bonds = view::implausibleBonds(atoms);
    bool flagged = !bonds.empty() && bonds.front().to == view::element(c.element).symbol;
    EXPECT_EQ(flagged, c.flagged) << c.element << " " << c.distance;
  }
  // Only two metals of the d block take the metal-metal band: not an actinide, not carbon.
  EXPECT_EQ(view::bondBand(42, 74).shortest, view::kMetalMetalBand.shortest);
  EXPECT_EQ(view::bondBand(92, 92).shortest, view::kBondBand.shortest);
  EXPECT_EQ(view::bondBand(42, 6).shortest, view::kBondBand.shortest);
  // A bond of another length between the same elements is a warning of its own.
  view::ViewAtoms atoms = view::readAtomTable(fixture("ethane-times-ten.f01")).atoms;
  atoms[7].z -= 2.0;
  std::vector<view::Finding> findings = view::examine(atoms).findings;
  ASSERT_EQ(findings.size(), 2u);
  EXPECT_EQ(view::findingText(findings[1], {"-", "...", " A", ""}),
            "C-H bond is 2.577 A, far longer than the 1.070 A its covalent radii give");
}

// A bond exactly at a limit of its band is plausible, and the next length outward is not. The
// lengths are those whose ratio to the radii sum is the limit itself in the check's own
// arithmetic: the limit times the sum need not divide back to it (1.14 over C-C's 1.52 gives
// 0.7499999999999999, and no length gives 0.75), so each is sought from that product one last
// bit at a time. Pa-Pa's sum, 4, divides every length exactly.
TEST(Findings, BandLimitsAreTheLastPlausibleLengths) {
  struct Case {
    int element;
    double limit;
    double outward;  ///< the direction of the implausible side
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {{91, view::kBondBand.shortest, -inf},
                        {91, view::kBondBand.longest, inf},
                        {6, view::kBondBand.longest, inf},
                        {42, view::kMetalMetalBand.shortest, -inf},
                        {42, view::kMetalMetalBand.longest, inf}};
  for (const Case& c : cases) {
    view::ViewAtoms atoms = view::readAtomTable(fixture("ethane.f01")).atoms;
    atoms[0].atomicNumber = atoms[1].atomicNumber = c.element;
    const std::string_view symbol = view::element(c.element).symbol;
    const double sum = 2 * view::element(c.element).covalentRadius;
    auto ratioAt = [&](double distance) {
      atoms[0].z = distance / 2;
      atoms[1].z = -distance / 2;
      return view::length(view::position(atoms[1]) - view::position(atoms[0])) / sum;
    };
    // Whether the A-A bond is reported; the A-H bonds of this table may be, whatever they say.
    auto flagged = [&](double distance) {
      ratioAt(distance);
      for (const view::BondWarning& warning : view::implausibleBonds(atoms))
        if (warning.from == symbol && warning.to == symbol) return true;
      return false;
    };
    double atLimit = c.limit * sum;
    while (ratioAt(atLimit) < c.limit) atLimit = std::nextafter(atLimit, inf);
    while (ratioAt(atLimit) > c.limit) atLimit = std::nextafter(atLimit, -inf);
    ASSERT_EQ(ratioAt(atLimit), c.limit) << symbol << " " << c.limit;
    double beyond = std::nextafter(atLimit, c.outward);
    while (ratioAt(beyond) == c.limit) beyond = std::nextafter(beyond, c.outward);
    EXPECT_FALSE(flagged(atLimit)) << symbol << " at " << c.limit << ": " << atLimit;
    EXPECT_TRUE(flagged(beyond)) << symbol << " beyond " << c.limit << ": " << beyond;
  }
}

// Standard error, the picture and the page tell each finding from one list, in the same words.
TEST(Legends, TellEveryFindingInTheSameWords) {
  const view::Wording svgWording{"\xE2\x80\x93", "\xC2\xB7\xC2\xB7\xC2\xB7", " \xC3\x85", "\xC2\xB0"};
  const view::Wording pageWording{"\xE2\x80\x93", "\xC2\xB7\xC2\xB7\xC2\xB7", "&#160;\xC3\x85",
                                  "\xC2\xB0"};
  struct Case {
    const char* what;
    view::ViewAtoms atoms;
    std::size_t findings;
  };
  const Case cases[] = {{"coinciding", molecule(6, 1, 1.54, 1.09, 179.9), 2},
                        {"wrong side", molecule(6, 1, 1.54, -1.09, 109.47), 1},
                        {"crowded", molecule(6, 1, 1.54, 1.09, 160), 1},
                        {"swapped", molecule(6, 1, 1.094, 1.535, 111.2), 2},
                        {"U2Np6", view::readAtomTable(fixture("u2np6-crowded.f01")).atoms, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view::Examination examination = view::examine(c.atoms);
    ASSERT_EQ(examination.findings.size(), c.findings);
    std::string svg = view::svgText(c.atoms, examination, "f01", view::kDefaultView);
    std::string html = view::htmlText(c.atoms, examination, "f01", view::kDefaultView);
    const view::Finding* closest = view::closestFinding(examination.findings);
    for (const view::Finding& finding : examination.findings) {
      std::string text = view::findingText(finding, svgWording);
      std::size_t comma = text.find(", ");
      // The picture breaks the sentence after its first comma.
      std::string row = text.substr(0, comma + 1) + "</text>\n";
      if (&finding != closest) row.insert(0, ">warning: ");
      EXPECT_NE(svg.find(row), std::string::npos) << row;
      // Built by appending: GCC 12 sees a false overlap in "literal" + std::string&&.
      std::string rest(">");
      rest.append(text, comma + 2).append("</text>");
      EXPECT_NE(svg.find(rest), std::string::npos) << text;
      std::string entry(&finding == closest ? "<dd class=\"close\" id=\"closest\">"
                                            : "<dt>warning</dt><dd class=\"close\">");
      entry.append(view::findingText(finding, pageWording)).append("</dd>");
      EXPECT_NE(html.find(entry), std::string::npos) << entry;
    }
  }
  // Atoms on one point are ringed, since the line between them has no length to see.
  view::ViewAtoms atoms = molecule(6, 1, 1.54, 1.09, 179.9);
  std::string svg = svgOf(atoms, "f01", view::kDefaultView);
  EXPECT_EQ(count(svg, "<circle class=\"coinciding\""), 6u);
  EXPECT_NE(htmlOf(atoms, "f01", view::kDefaultView)
                .find("\"coinciding\": [[2, 3], [2, 4], [3, 4], [5, 6], [5, 7], [6, 7]]}"),
            std::string::npos);
  EXPECT_EQ(count(svgOf(view::readAtomTable(fixture("u2np6-crowded.f01")).atoms, "f01",
                        view::kDefaultView),
                  "coinciding"),
            0u);
}

TEST(Legends, ShowTheWarningsAndTheNewAngles) {
  view::ViewAtoms atoms = view::readAtomTable(fixture("ethane-swapped.f01")).atoms;
  const std::string dash = "\xE2\x80\x93";
  std::string svg = svgOf(atoms, "f01", view::kDefaultView);
  // Each warning in red on two rows, broken after its comma, the second indented.
  EXPECT_NE(svg.find("<text x=\"24.00\" y=\"538.00\" font-size=\"13\" fill=\"#d01010\">warning: C" +
                     dash +
                     "C bond is 1.090 \xC3\x85,</text>\n<text x=\"40.00\" y=\"558.00\" "
                     "font-size=\"13\" fill=\"#d01010\">far shorter than the 1.520 \xC3\x85 its "
                     "covalent radii give</text>"),
            std::string::npos);
  EXPECT_NE(svg.find(">warning: 6 C" + dash + "H bonds are 1.540 \xC3\x85,</text>"),
            std::string::npos);
  // Two warnings make the picture four rows taller than ethane's 532 pixels.
  EXPECT_NE(svg.find("height=\"612\" viewBox=\"0 0 480 612\""), std::string::npos);
  std::string html = htmlOf(atoms, "f01", view::kDefaultView);
  EXPECT_NE(html.find("<dt>warning</dt><dd class=\"close\">6 C" + dash +
                      "H bonds are 1.540&#160;\xC3\x85, far longer than the 1.070&#160;\xC3\x85 "
                      "their covalent radii give</dd>"),
            std::string::npos);
  EXPECT_NE(html.find("<dt>H" + dash + "C" + dash + "H</dt><dd>109.47\xC2\xB0</dd>"),
            std::string::npos);
  EXPECT_NE(html.find("<dt>H" + dash + "C" + dash + "C" + dash + "H</dt><dd>180.00\xC2\xB0</dd>"),
            std::string::npos);
  EXPECT_NE(svg.find(">H" + dash + "C" + dash + "C" + dash + "H  180.00\xC2\xB0</text>"),
            std::string::npos);
}

// A hand-edited table may hold values of 100000 or more with fewer decimals; written with five
// decimals they outgrow the usual width and must still stand apart from the field before them.
TEST(Xyz, FieldsStaySeparatedWhateverTheirWidth) {
  struct Case {
    const char* field;  ///< ten columns of the table
    const char* text;   ///< as the XYZ line writes it
  };
  const Case cases[] = {{"   0.77000", "0.77000"},
                        {"99999.9999", "99999.99990"},
                        {" -477000.0", "-477000.00000"},
                        {"-9999999.9", "-9999999.90000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    view::AtomTableResult table =
        view::readAtomTable(withRecord(2, std::string("    6    1") + c.field + c.field + c.field));
    ASSERT_EQ(table.error, "");
    std::istringstream lines(view::xyzText(table.atoms, "f01"));
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);
    std::getline(lines, line);
    std::istringstream fields(line);
    std::string symbol, x, y, z, more;
    fields >> symbol >> x >> y >> z;
    EXPECT_EQ(symbol, "C") << line;
    EXPECT_EQ(x, c.text) << line;
    EXPECT_EQ(y, c.text) << line;
    EXPECT_EQ(z, c.text) << line;
    EXPECT_FALSE(fields >> more) << line;
  }
}

TEST(Xyz, AControlCharacterInTheNameNeverSplitsTheCommentLine) {
  view::ViewAtoms atoms = view::readAtomTable(fixture("ethane.f01")).atoms;
  std::string xyz = view::xyzText(atoms, "e\nx\r\x7F.f01");
  EXPECT_EQ(count(xyz, "\n"), 10u);
  EXPECT_EQ(xyz.substr(2, xyz.find('\n', 2) - 2),
            "C2H6 from e?x??.f01; NEQ class per atom: 1 1 2 2 2 2 2 2");
  // Bytes that are not UTF-8 are written as the messages write them, so the comment is text;
  // a right-to-left override is a '?' like the control characters.
  xyz = view::xyzText(atoms, "\xC5\x81\xF3" "d\xE2\x80\xAE" "f10.xyz\\a");
  EXPECT_EQ(xyz.substr(2, xyz.find('\n', 2) - 2),
            "C2H6 from \xC5\x81\\xF3" "d?f10.xyz\\a; NEQ class per atom: 1 1 2 2 2 2 2 2");
}

TEST(Svg, PaintsBackToFrontAndEscapesTheName) {
  view::ViewAtoms atoms = view::readAtomTable(fixture("ethane.f01")).atoms;
  // Seen from +z the A atom at z = +0.77 is nearer and must be painted after the other one;
  // seen from -z the order turns round.
  for (double side : {1.0, -1.0}) {
    std::string svg = svgOf(atoms, "f01", {0.3, 0.2, side});
    std::size_t first = svg.find("ball-C)");
    std::size_t last = svg.rfind("ball-C)");
    ASSERT_NE(first, last);
    auto cy = [&](std::size_t at) {
      std::size_t open = svg.rfind("<circle", at);
      return std::stod(svg.substr(svg.find("cy=\"", open) + 4));
    };
    // The z axis points up the page, so the nearer atom is the higher one when seen from +z.
    if (side > 0)
      EXPECT_LT(cy(last), cy(first));
    else
      EXPECT_GT(cy(last), cy(first));
  }
  std::string svg = svgOf(atoms, "a<b>&\"c'\x01\xff.f01", view::kDefaultView);
  EXPECT_NE(svg.find("a&lt;b&gt;&amp;&quot;c&apos;??.f01"), std::string::npos);
  // The last plane of characters, U+100000 to U+10FFFF, is kept; beyond it nothing is a character.
  svg =
      svgOf(atoms, "\xF4\x80\x80\x80\xF4\x8F\xBF\xBF|\xF4\x90\x80\x80", view::kDefaultView);
  EXPECT_NE(svg.find("from \xF4\x80\x80\x80\xF4\x8F\xBF\xBF|?\?\?\?</title>"), std::string::npos);
  // Three-byte characters (U+FF21, U+0800, U+FFFD) reach the title whole.
  // A right-to-left override or isolate in the name never reorders the title or the legend.
  svg = svgOf(atoms, "a\xE2\x80\xAEtxt.\xE2\x81\xA7" "f01", view::kDefaultView);
  EXPECT_NE(svg.find("<title>C2H6 from a?txt.?f01</title>"), std::string::npos);
  EXPECT_NE(svg.find(">a?txt.?f01</text>"), std::string::npos);
  EXPECT_EQ(svg.find("\xE2\x80\xAE"), std::string::npos);
  std::string html = htmlOf(atoms, "a\xE2\x80\xAEtxt.f01", view::kDefaultView);
  EXPECT_EQ(count(html, "a?txt.f01"), 3u);
  EXPECT_EQ(html.find("\xE2\x80\xAE"), std::string::npos);
  svg = svgOf(atoms, "\xEF\xBC\xA1\xE0\xA0\x80\xEF\xBF\xBD.f01", view::kDefaultView);
  EXPECT_NE(svg.find("<title>C2H6 from \xEF\xBC\xA1\xE0\xA0\x80\xEF\xBF\xBD.f01</title>"),
            std::string::npos);
}

TEST(MessageText, EscapesWhatATerminalWouldObey) {
  struct Case {
    std::string raw;
    const char* shown;
  };
  const Case cases[] = {
      {"f01", "f01"},
      {std::string("a\x1B[2Jb\0c\x7F", 9), "a\\x1B[2Jb\\x00c\\x7F"},
      {"\t\r\n", "\\x09\\x0D\\x0A"},
      {"\xC5\x81\xC3\xB3"
       "d\xC5\xBA \xE8\xA1\xA8 \xF0\x9F\x98\x80",
       "\xC5\x81\xC3\xB3"
       "d\xC5\xBA \xE8\xA1\xA8 \xF0\x9F\x98\x80"},
      // A lone lead byte, an overlong slash, a surrogate, a cut-off character.
      {"\xC5|\xC0\xAF|\xED\xA0\x80|\xE8\xA1", "\\xC5|\\xC0\\xAF|\\xED\\xA0\\x80|\\xE8\\xA1"},
      // A backslash is doubled, so that a name holding "\x1B" as text reads apart from ESC.
      {"a\\x1B", "a\\\\x1B"},
      // Bidirectional controls would show the rest of the name in another order: escaped like
      // control bytes. Their neighbours U+202F and U+2065 are ordinary characters.
      {"a\xE2\x80\xAEtxt.exe", "a\\xE2\\x80\\xAEtxt.exe"},
      {"\xE2\x80\xAA|\xE2\x81\xA6|\xE2\x81\xA9|\xE2\x80\xAF|\xE2\x81\xA5",
       "\\xE2\\x80\\xAA|\\xE2\\x81\\xA6|\\xE2\\x81\\xA9|\xE2\x80\xAF|\xE2\x81\xA5"},
  };
  for (const Case& c : cases) EXPECT_EQ(view::messageText(c.raw), c.shown) << c.shown;
  // A path on Windows reads as typed, so that a UNC path copied back names the same share;
  // everything else is escaped as before.
  EXPECT_EQ(view::pathText("\\\\srv\\share\\o.svg", true), "\\\\srv\\share\\o.svg");
  EXPECT_EQ(view::pathText("\\\\srv\\share\\o.svg", false),
            "\\\\\\\\srv\\\\share\\\\o.svg");
  EXPECT_EQ(view::pathText("C:\\a\x1B\xE2\x80\xAE\xFF", true), "C:\\a\\x1B\\xE2\\x80\\xAE\\xFF");
}

TEST(MessageText, BaseNameDropsTheFolders) {
  const std::pair<const char*, const char*> cases[] = {
      {"f01", "f01"},
      {"/home/ana/secret project/f01", "f01"},
      {"..\\work\\t.f01", "t.f01"},
      {"C:t.f01", "t.f01"},
      {"runs/C:x", "C:x"},
      {"a/b\\c", "c"},
  };
  for (auto [path, base] : cases) EXPECT_EQ(view::baseName(path), base) << path;
}

TEST(CommandLine, ReadsOptionsAndRejectsMistakes) {
  view::CommandLineResult plain = view::parseCommandLine({});
  EXPECT_EQ(plain.error, "");
  EXPECT_EQ(plain.options.input, "f01");
  EXPECT_FALSE(plain.options.xyzPath || plain.options.svgPath || plain.options.htmlPath);

  view::CommandLineResult full =
      view::parseCommandLine({"--svg=p.svg", "--", "-in", "--xyz", "out.xyz"});
  ASSERT_EQ(full.error, "more than one input file: \"--xyz\"");
  full = view::parseCommandLine(
      {"--svg=p.svg", "in", "--xyz", "o.xyz", "--view", "0,0,-1", "--html", "-"});
  ASSERT_EQ(full.error, "");
  EXPECT_EQ(full.options.input, "in");
  EXPECT_EQ(full.options.xyzPath, "o.xyz");
  EXPECT_EQ(full.options.svgPath, "p.svg");
  EXPECT_EQ(full.options.htmlPath, "-");
  EXPECT_EQ(full.options.view.z, -1.0);
  EXPECT_FALSE(full.options.strict);
  EXPECT_TRUE(view::parseCommandLine({"--strict", "in"}).options.strict);
  // Only the direction counts, however short or long the vector.
  for (const char* tiny : {"0,0,-1e-300", "0,0,-1e300"})
    EXPECT_EQ(view::parseCommandLine({"--view", tiny}).options.view.z, -1.0) << tiny;

  struct Case {
    std::vector<std::string_view> args;
    const char* error;
  };
  const Case cases[] = {
      {{"--xyz"}, "--xyz needs a value"},
      {{"--svg="}, "--svg needs a value"},
      {{"--html"}, "--html needs a value"},
      {{"--colour"}, "unknown option \"--colour\""},
      {{"a", "b"}, "more than one input file: \"b\""},
      {{"--view", "0,0,0"}, "--view needs three numbers"},
      {{"--view", "1,2"}, "--view needs three numbers"},
      {{"--view", "1,2,3,4"}, "--view needs three numbers"},
      {{"--view", "1,x,3"}, "--view needs three numbers"},
      {{"--view", "1,2,inf"}, "--view needs three numbers"},
      {{"--view", "1,2,"}, "--view needs three numbers"},
      {{"--\x1B]2;x\x07"}, "unknown option \"--\\x1B]2;x\\x07\""},
      {{"a", "\x9B"}, "more than one input file: \"\\x9B\""},
  };
  for (const Case& c : cases) {
    std::string error = view::parseCommandLine(c.args).error;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.args.front() << ": " << error;
  }
  // A second input is a path: on Windows its backslashes read as typed.
  EXPECT_EQ(view::parseCommandLine({"a", "C:\\b\\f01"}, true).error,
            "more than one input file: \"C:\\b\\f01\"");
  EXPECT_EQ(view::parseCommandLine({"a", "C:\\b\\f01"}, false).error,
            "more than one input file: \"C:\\\\b\\\\f01\"");
}

}  // namespace
