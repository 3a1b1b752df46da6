// The page rules of the grid report: 58 slots a page, captions kept off a
// page's foot and the closing blocks kept whole, the node, sprinkler and feed
// tables closed by a rule at a page's foot and continued under their repeated
// captions, and inch sizes at the right of a row set as stacked fractions.
#include "gridprint/grid_report_text.h"

#include <algorithm>

#include "reportkit/page_loop.h"

namespace dorv::gridprint {

namespace {

constexpr int kLastSlot = 58;

bool is_bold_class(int c) { return c >= kBoldRow && c <= kTotalsCaption; }

// A row that must not stand at this slot goes to the next page, so that a
// caption is not left alone at a page's foot and a closing block stays whole.
bool goes_to_next_page(int line_class, int slot, const ReportScan& s) {
  switch (line_class) {
    case kNodeCaption: return slot >= 50;
    case kFeedCaption: return slot >= 52;
    case kTotalsCaption: return slot > kLastSlot - (s.LastPercentLine - s.LastDollarLine);
    case kClosingBlock: return slot > kLastSlot - (s.ReportLineCount - s.LastPercentLine);
    default: return false;
  }
}

// A table row at a page's foot: the table's rule closes the page, and a row
// of the table goes on under the repeated caption; a separator is dropped.
std::optional<report::PageEnd> page_end_at(int line_class, int slot, const GridReportRows& rows) {
  if (line_class == kSprinklerSeparator && slot >= 55) return report::PageEnd{rows.row(rows.LastOneRow + 5), false};
  if (slot != kLastSlot) return std::nullopt;
  switch (line_class) {
    case kNodeSeparator: return report::PageEnd{kNodeRule, false};
    case kNodeRow: return report::PageEnd{kNodeRule, true};
    case kFeedRow: return report::PageEnd{rows.row(rows.FeedHeadingRow + 1), true};
    default: return std::nullopt;
  }
}

}  // namespace

void print_grid_report_text(ui::Printer& printer, const GridReportRows& rows, const GridTextStyle& style,
                            report::PageBreak& page_break) {
  const int last_row = rows.scan.ReportLineCount;
  const auto class_of = [&](int r) { return rows.line_class[static_cast<std::size_t>(std::min(r, last_row))]; };

  report::PageRules rules;
  rules.last_slot = kLastSlot;
  rules.last_row = last_row;
  rules.title = {L"", (style.english ? L"          Calculationprogram ВИРН-Дорв " : L"          Программа ВИРН-Дорв ") +
                          style.program_version};
  rules.bold = [&](int r) { return is_bold_class(class_of(r)); };
  rules.kept_off = [&](int r, int slot) { return goes_to_next_page(class_of(r), slot, rows.scan); };
  rules.ends_page = [&](int r, int slot) { return page_end_at(class_of(r), slot, rows); };
  rules.print_row = [&](int r) {
    const std::wstring& text = rows.row(r);
    if (const std::size_t slash = stacked_fraction_slash(text))
      report::print_stacked_fraction_row(printer, text, slash, stacked_row_layout(text, r > rows.FeedHeadingRow));
    else
      printer.print(text);
  };
  // The row that ended the page tells which table the break has cut.
  rules.continuation = [&](int r) {
    switch (class_of(r)) {
      case kNodeSeparator:
      case kNodeRow: return NodeTableContinuation(printer, style);
      case kSprinklerSeparator: return SprinklerTableContinuation(printer, rows, style);
      case kFeedRow: return FeedTableContinuation(printer, rows);
      default: return 2;
    }
  };
  report::print_report_pages(printer, rules, page_break);
}

}  // namespace dorv::gridprint
