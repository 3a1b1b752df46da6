// The page loop both printed reports share, with small page rules of its
// own: how many rows a page takes after the title, a header or a
// continuation, rows kept off a page's foot (but never off a page's first
// slot), rows that end a page with a closing line or with none, and the row
// a continuation is told about.
#include <gtest/gtest.h>

#include "platform/headless.h"
#include "reportkit/page_loop.h"

namespace dorv::testing {
namespace {

using namespace dorv::ui;
using report::PageEnd;
using report::PageRules;
using Pages = std::vector<std::vector<std::wstring>>;

class PageLoopTest : public ::testing::Test {
 protected:
  HeadlessHost host;
  // Rows "r1", "r2", ... up to the final, empty row; nothing kept off,
  // nothing ending a page, no continuation.
  PageRules plain_rules(int last_slot, int last_row) {
    PageRules rules;
    rules.last_slot = last_slot;
    rules.last_row = last_row;
    rules.title = {L"T"};
    rules.bold = [](int) { return false; };
    rules.kept_off = [](int, int) { return false; };
    rules.ends_page = [](int, int) { return std::optional<PageEnd>(); };
    rules.print_row = [this, last_row](int row) {
      printer().print(row == last_row ? L"" : L"r" + std::to_wstring(row));
    };
    rules.continuation = [this](int row) {
      continued_after.push_back(row);
      return 2;
    };
    return rules;
  }
  Printer& printer() { return host.printers().printer(); }
  // Prints the rows as a print command does and returns each page's texts,
  // a page header written as "H<page number>".
  Pages print(const PageRules& rules) {
    Printer& p = printer();
    p.current_y = report::kPageTop;
    p.text_font.size = 11;
    p.text_font.bold = true;
    report::PageBreak page_break(p, L"1", true);
    report::print_report_pages(p, rules, page_break);
    next_page = page_break.next_page_number();
    EXPECT_TRUE(p.end_doc());
    Pages pages;
    for (const auto& page : host.listed_printers().recorder().documents().at(0).pages) {
      pages.emplace_back();
      for (const DrawOp& op : page.ops) {
        const bool header = op.text.find(L"Calculation N") != std::wstring::npos;
        pages.back().push_back(header ? L"H" + std::to_wstring(pages.size()) : op.text);
        ops.push_back(op);
      }
    }
    return pages;
  }
  std::vector<int> continued_after;
  std::vector<DrawOp> ops;
  int next_page = 0;
};

TEST_F(PageLoopTest, PagesHoldTheirSlotsAndAContinuationTakesSlotsOfItsOwn) {
  PageRules rules = plain_rules(5, 13);
  rules.continuation = [&](int row) {
    continued_after.push_back(row);
    if (row != 9) return 2;
    printer().print(L"cont");
    return 3;
  };
  const Pages expected = {{L"T", L"r1", L"r2", L"r3", L"r4", L"r5"},
                          {L"H2", L"", L"r6", L"r7", L"r8", L"r9"},
                          {L"H3", L"", L"cont", L"r10", L"r11", L"r12"},
                          {L"H4", L"", L""}};
  EXPECT_EQ(print(rules), expected);
  EXPECT_EQ(continued_after, (std::vector<int>{5, 9, 12}));
  EXPECT_EQ(next_page, 5);
  // The title keeps the print command's 11 points bold, row 1 is 14 points
  // bold, every later row 12 points.
  ASSERT_GE(ops.size(), 3u);
  EXPECT_EQ(ops[0].font.size, 11);
  EXPECT_TRUE(ops[0].font.bold);
  EXPECT_EQ(ops[1].font.size, 14);
  EXPECT_TRUE(ops[1].font.bold);
  EXPECT_EQ(ops[2].font.size, 12);
  EXPECT_FALSE(ops[2].font.bold);
}

TEST_F(PageLoopTest, KeptOffRowsAndRowsThatEndAPageAtItsFoot) {
  PageRules rules = plain_rules(4, 10);
  // Row 3 is kept off every slot: it moves to the next page, where it stands
  // at the first slot. Row 8 at the foot closes the page with a rule and is
  // printed on the next page; row 9 from slot 3 on ends the page and is
  // printed nowhere.
  rules.kept_off = [](int row, int) { return row == 3; };
  rules.ends_page = [](int row, int slot) -> std::optional<PageEnd> {
    if (row == 8 && slot == 4) return PageEnd{L"rule", true};
    if (row == 9 && slot >= 3) return PageEnd{};
    return std::nullopt;
  };
  const Pages expected = {{L"T", L"r1", L"r2"},
                          {L"H2", L"", L"r3", L"r4", L"r5"},
                          {L"H3", L"", L"r6", L"r7", L"rule"},
                          {L"H4", L"", L"r8"},
                          {L"H5", L"", L""}};
  EXPECT_EQ(print(rules), expected);
  // The continuation hears of the last row each page took.
  EXPECT_EQ(continued_after, (std::vector<int>{2, 5, 7, 9}));
}

}  // namespace
}  // namespace dorv::testing
