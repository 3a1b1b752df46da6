// The scheme marks the operating sprinklers of the fire square from the
// report's sprinkler table: the golden reports of the grid calculation's
// tests, and a table whose branch-line numbers grow to two digits.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "gridcalc/fixture.h"
#include "gridcalc/golden_cases.h"
#include "gridcalc/gridreport.h"
#include "gridform/scheme.h"
#include "text/strings.h"

namespace dorv::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(DORV_REPORT_DATA_DIR);

class Canvas : public ui::Surface {
 protected:
  int area_width() const override { return 5400; }
  int area_height() const override { return 5970; }
};

// The sprinklers the scheme marks, as (branch line, sprinkler) pairs.
std::set<std::pair<int, int>> marked(const grid::GridScheme& s) {
  std::set<std::pair<int, int>> m;
  for (int i = 1; i <= s.SchemeRows; ++i)
    for (int j = 1; j <= s.SchemeSprinklersPerRow; ++j)
      if (s.point(i, j, 4) == 1) m.insert({i, j});
  return m;
}

TEST_F(GridReportTest, TheSchemeMarksTheFireSquareOfTheResultFile) {
  // The heads that are not 0 in the stored spr.out files: the position scan
  // shifted the square 2 to the right from line 1 (heads 5.10 5.00 5.31 and
  // 0 6.34 0), the relaxation 2 to the right (12.38 10.02 10.00 11.54 and
  // 0 17.87 0 0).
  const std::map<std::string, std::set<std::pair<int, int>>> expected{
      {"ring", {{1, 2}, {1, 3}, {1, 4}, {2, 3}}},
      {"dead_end", {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 3}}},
  };
  for (const auto& c : golden_cases()) {
    SCOPED_TRACE(c.name);
    const auto report = read_lines(kData / c.name / "rezres.txt");
    grid::GridScheme s;
    Canvas pic;
    ASSERT_TRUE(DrawGridScheme(s, c.fields, c.feed, pic, 5400, 5970));
    EXPECT_EQ(mark_operating_sprinklers(s, report), MarkResult::Marked);
    EXPECT_EQ(marked(s), expected.at(c.name));
    draw_operating_sprinklers(s, pic);
    std::size_t red = 0;
    for (const auto& op : pic.ops())
      if (op.kind == ui::DrawOp::Kind::Circle && op.filled && op.fill_color == kOperatingColor) {
        ++red;
        EXPECT_NEAR(op.radius, 60 * s.SchemeScale, 1e-9);
      }
    EXPECT_EQ(red, expected.at(c.name).size());

    // A report cut before the table's end marks the rows it still holds; one
    // without the table marks nothing.
    const auto last_row = std::find_if(report.begin(), report.end(), [](const auto& l) { return starts_with(l, L"#"); });
    const auto unmarked = [&s] {
      grid::GridScheme u = s;
      for (int i = 1; i <= u.SchemeRows; ++i)
        for (int j = 1; j <= u.SchemeSprinklersPerRow; ++j) u.point(i, j, 4) = 0;
      return u;
    };
    grid::GridScheme cut = unmarked();
    EXPECT_EQ(mark_operating_sprinklers(cut, std::vector<std::wstring>(report.begin(), last_row - 2)),
              MarkResult::CutShort);
    std::set<std::pair<int, int>> first_line;
    for (const auto& m : expected.at(c.name))
      if (m.first == 1) first_line.insert(m);
    EXPECT_EQ(marked(cut), first_line);
    grid::GridScheme none = unmarked();
    EXPECT_EQ(mark_operating_sprinklers(none, std::vector<std::wstring>(report.begin(), report.begin() + 20)),
              MarkResult::NoTable);
    EXPECT_TRUE(marked(none).empty());
  }
}

TEST_F(GridReportTest, TwoDigitBranchLinesAreMarkedInTheirOwnColumns) {
  // The square from line 9 of a position scan: line 10's head cells stand one
  // character further right than line 9's.
  GridResultTables t;
  t.shift = 1;
  t.first_row = 9;
  t.grid_lines = {L"  1.00     2.00     0.00   ", L"  0.00     3.00     4.00   ", L""};
  ReportLines out;
  write_sprinkler_table(out, t, 0.47);
  EXPECT_EQ(out[7], L"                    9  Напор|       1       2        ");
  EXPECT_EQ(out[10], L"                    10  Напор|               3       4");
  auto fields = golden_cases()[0].fields;
  fields[3] = L" 10";
  fields[4] = L" 3";
  grid::GridScheme s;
  Canvas pic;
  ASSERT_TRUE(DrawGridScheme(s, fields, L"", pic, 5400, 5970));
  EXPECT_EQ(mark_operating_sprinklers(s, out), MarkResult::Marked);
  EXPECT_EQ(marked(s), (std::set<std::pair<int, int>>{{9, 1}, {9, 2}, {10, 2}, {10, 3}}));
}

}  // namespace
}  // namespace dorv::testing
