// The parts of morva-view's page made in C++: the atom table's rows, the page's policy, and
// the ball colours the page and the picture share.
#include <cmath>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/geometry.h"
#include "support/files.h"
#include "view/atom_table.h"
#include "view/atom_table_markup.h"
#include "view/element.h"
#include "view/html_writer.h"

namespace {

std::string fixture(const std::string& name) {
  std::string text =
      support::readFile(std::string(MORVA_SOURCE_DIR) + "/tests/view/fixtures/" + name);
  EXPECT_FALSE(text.empty()) << name;
  return text;
}

/// The cells of each <tr>, header cell first.
std::vector<std::vector<std::string>> cells(const std::string& rows) {
  std::vector<std::vector<std::string>> table;
  static const std::regex row("<tr>(.*?)</tr>");
  static const std::regex cell("<t[hd][^>]*>([^<]*)</t[hd]>");
  for (auto r = std::sregex_iterator(rows.begin(), rows.end(), row); r != std::sregex_iterator();
       ++r) {
    std::string inner = (*r)[1];
    table.emplace_back();
    for (auto c = std::sregex_iterator(inner.begin(), inner.end(), cell);
         c != std::sregex_iterator(); ++c)
      table.back().push_back((*c)[1]);
  }
  return table;
}

TEST(AtomTableRows, AngstromAsTheTableAndBohrAsTheProgramsWriteIt) {
  static_assert(view::kAngstromPerBohr == geometry::kBohrRadius);
  std::string f01 = fixture("ethane.f01");
  view::AtomTableResult read = view::readAtomTable(f01);
  ASSERT_EQ(read.error, "");
  // The answers that made the fixture; the programs' bohr table is computed from them
  // directly, not from the rounded angstrom values.
  geometry::Geometry made = geometry::computeGeometry({6, 1, 1.54, 1.09, 109.47});

  auto table = cells(view::atomTableRows(read.atoms));
  ASSERT_EQ(table.size(), 8u);
  std::istringstream lines(f01);
  std::string line;
  std::getline(lines, line);  // the column header
  for (std::size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE("atom " + std::to_string(i + 1));
    ASSERT_EQ(table[i].size(), 9u);
    std::getline(lines, line);
    std::istringstream fields(line);
    std::string z, neq, x, y, zz;
    fields >> z >> neq >> x >> y >> zz;
    EXPECT_EQ(table[i][0], std::to_string(i + 1));
    EXPECT_EQ(table[i][1], i < 2 ? "C" : "H");
    EXPECT_EQ(table[i][2], neq);
    // The angstrom cells are the characters of f01 itself.
    EXPECT_EQ(table[i][3], x);
    EXPECT_EQ(table[i][4], y);
    EXPECT_EQ(table[i][5], zz);
    const geometry::AtomRow& bohr = made.bohrTable[i];
    const double expected[] = {bohr.x, bohr.y, bohr.z};
    for (int k = 0; k < 3; ++k) {
      const std::string& text = table[i][6 + k];
      ASSERT_EQ(text.size() - text.find('.'), 6u) << text;  // five decimals
      EXPECT_NEAR(std::stod(text), expected[k], 1.0e-5) << text;
    }
  }
}

TEST(AtomTableRows, SignOfZeroAndLargeValues) {
  view::ViewAtoms atoms{};
  for (view::ViewAtom& atom : atoms) atom = {92, 2, -0.000001, 1234.56789, -52.91772};
  auto table = cells(view::atomTableRows(atoms));
  ASSERT_EQ(table.size(), 8u);
  EXPECT_EQ(table[7], (std::vector<std::string>{"8", "U", "2", "0.00000", "1234.56789", "-52.91772",
                                                "0.00000", "2332.99529", "-100.00000"}));
}

TEST(PagePolicy, NamesItsOwnStyleAndScriptAndNothingInline) {
  view::AtomTableResult read = view::readAtomTable(fixture("ethane.f01"));
  ASSERT_EQ(read.error, "");
  std::string html = view::htmlText(read.atoms, view::examine(read.atoms), "f01", {1, 0, 0});
  std::smatch policy;
  ASSERT_TRUE(std::regex_search(
      html, policy, std::regex("http-equiv=\"Content-Security-Policy\" content=\"([^\"]*)\"")));
  std::string text = policy[1];
  EXPECT_EQ(text.find("unsafe"), std::string::npos) << text;
  EXPECT_TRUE(std::regex_search(text, std::regex("style-src 'sha256-[A-Za-z0-9+/]{43}='"))) << text;
  EXPECT_TRUE(std::regex_search(text, std::regex("script-src 'sha256-[A-Za-z0-9+/]{43}='")))
      << text;
  EXPECT_NE(text.find("default-src 'none'"), std::string::npos);
  // No markup that the policy would have to let through: style attributes, event handlers.
  EXPECT_FALSE(std::regex_search(html, std::regex("<[^>]*\\sstyle=")));
  EXPECT_FALSE(std::regex_search(html, std::regex("<[^>]*\\son[a-z]+=")));
}

TEST(Element, EachActinideHasAColourOfItsOwn) {
  std::set<std::uint32_t> colours;
  for (int z = 89; z <= 94; ++z) colours.insert(view::element(z).colour);
  EXPECT_EQ(colours.size(), 6u);
  // Nor do they borrow the colour of radium or of the rare earths before them.
  for (int z : {57, 88}) EXPECT_EQ(colours.count(view::element(z).colour), 0u) << z;
}

}  // namespace
