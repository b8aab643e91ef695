// The pieces of morva-view: reading the atom table, formula and geometry, XYZ, SVG and HTML text.
#include <array>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "view/atom_table.h"
#include "view/command_line.h"
#include "view/element.h"
#include "view/fixed_text.h"
#include "view/html_writer.h"
#include "view/molecule_summary.h"
#include "view/svg_writer.h"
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
                        {"disilicon-hexachloride.f01", "Cl6Si2", 2.32, 2.02, 109.5, 3.29806}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    view::MoleculeSummary summary = view::summarize(view::readAtomTable(fixture(c.fixture)).atoms);
    EXPECT_EQ(summary.formula, c.formula);
    // Five written decimals leave about five correct digits in what comes back.
    EXPECT_NEAR(summary.distanceAA, c.distanceAA, 1e-5);
    EXPECT_NEAR(summary.distanceAB, c.distanceAB, 1e-5);
    EXPECT_NEAR(summary.angleAAB, c.angle, 1e-2);
    EXPECT_NEAR(summary.distanceBB, c.distanceBB, 1e-5);
    EXPECT_FALSE(summary.tooCloseBB);
    const auto [i, j] = summary.closestBB;
    EXPECT_TRUE(i >= 2 && j > i && j <= 7 && (i < 5) == (j < 5)) << i << " " << j;
  }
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
  EXPECT_NE(view::svgText(atoms, "f01", view::kDefaultView).find("undefined"), std::string::npos);
  EXPECT_NE(view::htmlText(atoms, "f01", view::kDefaultView).find("undefined"), std::string::npos);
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
  EXPECT_EQ(view::svgText(atoms, "ethane.f01", view::kDefaultView), fixture("ethane.svg"));
  // After a change to src/view/page, renew the golden page with
  //   cd tests/view/fixtures && ../../../build/default/morva-view ethane.f01 --html ethane.html
  EXPECT_EQ(view::htmlText(atoms, "ethane.f01", view::kDefaultView), fixture("ethane.html"));
}

/// How often `part` occurs in `text`.
std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(Html, IsOneSelfContainedPageWithEveryFieldFilled) {
  view::ViewAtoms atoms = view::readAtomTable(fixture("ethane.f01")).atoms;
  std::string html = view::htmlText(atoms, "a<b>&\"c'\x01\xff.f01", view::kDefaultView);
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
  EXPECT_EQ(view::htmlText(atoms, "f01", {5, 3.6, 8.5}),
            view::htmlText(atoms, "f01", view::kDefaultView));
}

TEST(Html, MarksBAtomsCloserThanTheirCovalentRadii) {
  view::ViewAtoms atoms = view::readAtomTable(fixture("ethane.f01")).atoms;
  std::string plain = view::htmlText(atoms, "f01", view::kDefaultView);
  EXPECT_NE(
      plain.find(
          "<dt>closest H\xC2\xB7\xC2\xB7\xC2\xB7H</dt><dd id=\"closest\">1.780&#160;\xC3\x85</dd>"),
      std::string::npos);
  EXPECT_NE(plain.find("\"contact\": null"), std::string::npos);
  // Hydrogen 6 moved to 0.5 angstrom from hydrogen 8: closer than 2 x 0.31.
  atoms[5] = {1, 2, 0.51383, -0.38999, -1.13331};
  view::MoleculeSummary summary = view::summarize(atoms);
  EXPECT_TRUE(summary.tooCloseBB);
  EXPECT_EQ(summary.closestBB, (std::array<int, 2>{5, 7}));
  std::string close = view::htmlText(atoms, "f01", view::kDefaultView);
  EXPECT_NE(
      close.find(
          "<dd class=\"close\" id=\"closest\">0.500&#160;\xC3\x85, closer than 0.62&#160;\xC3\x85, "
          "the sum of their covalent radii</dd>"),
      std::string::npos);
  EXPECT_NE(close.find("\"contact\": [5, 7]}"), std::string::npos);
  // Exactly the sum is no overlap.
  atoms[5].y = -0.88999 + 0.62;
  EXPECT_FALSE(view::summarize(atoms).tooCloseBB);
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

TEST(Svg, PaintsBackToFrontAndEscapesTheName) {
  view::ViewAtoms atoms = view::readAtomTable(fixture("ethane.f01")).atoms;
  // Seen from +z the A atom at z = +0.77 is nearer and must be painted after the other one;
  // seen from -z the order turns round.
  for (double side : {1.0, -1.0}) {
    std::string svg = view::svgText(atoms, "f01", {0.3, 0.2, side});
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
  std::string svg = view::svgText(atoms, "a<b>&\"c'\x01\xff.f01", view::kDefaultView);
  EXPECT_NE(svg.find("a&lt;b&gt;&amp;&quot;c&apos;??.f01"), std::string::npos);
  // The last plane of characters, U+100000 to U+10FFFF, is kept; beyond it nothing is a character.
  svg =
      view::svgText(atoms, "\xF4\x80\x80\x80\xF4\x8F\xBF\xBF|\xF4\x90\x80\x80", view::kDefaultView);
  EXPECT_NE(svg.find("from \xF4\x80\x80\x80\xF4\x8F\xBF\xBF|?\?\?\?</title>"), std::string::npos);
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
  };
  for (const Case& c : cases) {
    std::string error = view::parseCommandLine(c.args).error;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.args.front() << ": " << error;
  }
}

}  // namespace
