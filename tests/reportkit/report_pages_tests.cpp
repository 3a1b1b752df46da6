// The shared pieces of the printed reports' text pages: the page header that
// numbers the pages from 2, an inch size set as a stacked fraction, and the
// line spacing that fits a full page on the paper.
#include <gtest/gtest.h>

#include <algorithm>

#include "reportkit/report_pages.h"
#include "platform/headless.h"

namespace dorv::testing {
namespace {

using namespace dorv::ui;
using report::FractionColumns;
using report::PageBreak;

class ReportPagesTest : public ::testing::Test {
 protected:
  HeadlessHost host;
  Printer& printer() { return host.printers().printer(); }
  const PrintedDocument& end_document() {
    EXPECT_TRUE(printer().end_doc());
    return host.listed_printers().recorder().documents().at(0);
  }
};

TEST_F(ReportPagesTest, HeaderTextInBothLanguages) {
  EXPECT_EQ(report::page_header_text(false, L"12а", 2), std::wstring(52, L' ') + L"Расчет №12а  Стр. 2");
  EXPECT_EQ(report::page_header_text(true, L" 7", 13), std::wstring(47, L' ') + L"Calculation N 7  Page 13");
}

TEST_F(ReportPagesTest, EachBreakStartsAPageWithABoldHeaderNumberedFromTwo) {
  Printer& p = printer();
  report::use_report_font(p);
  p.text_font.size = 12;
  p.current_y = 500;
  p.print(L"first page");
  PageBreak page_break(p, L"5", false);
  page_break();
  EXPECT_EQ(page_break.next_page_number(), 3);
  EXPECT_FALSE(p.text_font.bold);
  const double after_header = p.current_y;
  page_break();
  const PrintedDocument& doc = end_document();
  ASSERT_EQ(doc.pages.size(), 3u);
  for (int page : {1, 2}) {
    const auto& ops = doc.pages[page].ops;
    ASSERT_EQ(ops.size(), 2u);  // the header and its empty line
    EXPECT_EQ(ops[0].text, report::page_header_text(false, L"5", page + 1));
    EXPECT_EQ(ops[0].y1, 500);
    EXPECT_TRUE(ops[0].font.bold);
    EXPECT_EQ(ops[0].font.name, L"Courier New");
    EXPECT_EQ(ops[0].font.charset, 204);
    EXPECT_EQ(ops[1].text, L"");
  }
  // Two lines of 12 points below the top: the next line is the page's slot 2.
  EXPECT_NEAR(after_header, 500 + 2 * p.text_height(), 1e-9);
}

TEST_F(ReportPagesTest, StackedFractionRaisesTheNumeratorAndLowersTheDenominator) {
  Printer& p = printer();
  report::use_report_font(p);
  p.text_font.size = 12;
  p.current_y = 1000;
  const double y0 = report::StackedFraction(p, L"  pipe 1  ", L'1', L'2', FractionColumns{8960, 9030, 9130});
  EXPECT_EQ(y0, 1000);
  EXPECT_EQ(p.text_font.size, 10);
  EXPECT_EQ(p.current_x, 0);
  const double next_line = p.current_y;
  const auto& ops = end_document().pages.at(0).ops;
  ASSERT_EQ(ops.size(), 4u);
  struct Piece {
    std::wstring text;
    double x, y, size;
  };
  const Piece expected[] = {
      {L"  pipe 1  ", 0, 1000, 12}, {L"1", 8960, 950, 10}, {L"/", 9030, 1000, 12}, {L"2", 9130, 1050, 10}};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ops[i].text, expected[i].text);
    EXPECT_EQ(ops[i].x1, expected[i].x);
    EXPECT_EQ(ops[i].y1, expected[i].y);
    EXPECT_EQ(ops[i].font.size, expected[i].size);
  }
  // The row takes one 12-point line, as a row without a fraction does.
  p.text_font.size = 12;
  EXPECT_NEAR(next_line, 1000 + p.text_height(), 1e-9);
}

// The recording device with the printable area a printer leaves on a sheet
// (A4 or Letter) inside its margin of 12 points on every side.
class PaperDevice : public RecordingPrintDevice {
 public:
  PaperDevice(int sheet_width, int sheet_height) : width_(sheet_width - 480), height_(sheet_height - 480) {}
  int printable_width(int orientation) const override { return orientation == kLandscape ? height_ : width_; }
  int printable_height(int orientation) const override { return orientation == kLandscape ? width_ : height_; }

 private:
  int width_, height_;
};
class PaperPrinters : public ListedPrinters {
 public:
  PaperPrinters(int sheet_width, int sheet_height) : ListedPrinters({L"Printer"}, 0), paper(sheet_width, sheet_height) {}
  PrintDevice* device(int index) override { return ListedPrinters::device(index) ? &paper : nullptr; }
  PaperDevice paper;
};

// The fullest page of the network report (the title, a 14-point line and 59
// lines of 12 points, the last with a stacked fraction) printed at the
// spacing fitted to it ends inside the printable area of A4 and of Letter,
// with less than a twip to spare; afterwards lines take their own height.
TEST_F(ReportPagesTest, FittedSpacingPutsAFullPageOnA4AndOnLetter) {
  PaperPrinters a4(11900, 16840), letter(12240, 15840);
  struct Paper {
    const char* name;
    PaperPrinters& printers;
  };
  for (const Paper& paper : {Paper{"A4", a4}, Paper{"Letter", letter}}) {
    SCOPED_TRACE(paper.name);
    Printer& p = paper.printers.printer();
    report::use_report_font(p);
    p.current_y = report::kPageTop;
    const report::PageLines page = {{11, 1}, {14, 1}, {12, 59}};
    {
      const report::FittedLineSpacing fitted(p, {page, {{12, 40}}});
      EXPECT_LT(p.line_spacing(), 1);
      for (const auto& run : page)
        for (int k = 0; k < run.count; ++k) {
          p.text_font.size = run.points;
          if (&run == &page.back() && k == run.count - 1)
            report::StackedFraction(p, L"  pipe 1  ", L'1', L'2', FractionColumns{8960, 9030, 9130});
          else
            p.print(L"line");
        }
    }
    EXPECT_EQ(p.line_spacing(), 1);
    ASSERT_TRUE(p.end_doc());
    const PrintedPage& printed = paper.printers.paper.documents().back().pages.at(0);
    double bottom = 0;
    for (const DrawOp& op : printed.ops) bottom = std::max(bottom, op.y1 + paper.printers.paper.text_height(op.font));
    EXPECT_LE(bottom, printed.height + 1e-6);
    EXPECT_GT(bottom, printed.height - 1);
  }
  // A page that fits at the fonts' own heights keeps them.
  EXPECT_EQ(report::line_spacing_to_fit(printer(), {{{11, 2}, {14, 1}, {12, 40}}}), 1);
}

}  // namespace
}  // namespace dorv::testing
