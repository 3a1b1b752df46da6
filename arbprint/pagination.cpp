// The page rules of the arbitrary network's report: 60 lines to a page, the
// pipe table's caption and the totals kept off a page's foot, the block from
// the totals to the closing block and the closing block itself kept on one
// page, a table cut at a page's foot closed by a rule and continued under its
// repeated caption, and in the US-unit English report inch sizes set as
// stacked fractions.
#include <algorithm>

#include "arbprint/continuation.h"
#include "arbprint/report_text.h"
#include "reportkit/page_loop.h"
#include "reportkit/report_pages.h"

namespace dorv::arbprint {

namespace {

constexpr int kLastPageLine = 60;

bool is_digit(wchar_t c) { return c >= L'0' && c <= L'9'; }

bool is_bold(ReportLineClass c) {
  return c == ReportLineClass::Heading || c == ReportLineClass::PipeCaption || c == ReportLineClass::Totals ||
         c == ReportLineClass::SprinklerSeparator;
}

// A line of the US-unit English report holding an inch size: the line with
// the five characters around the slash blanked, and the fraction set over it.
void print_stacked_line(ui::Printer& printer, const std::wstring& text, std::size_t slash) {
  const double y0 = report::print_stacked_fraction_row(printer, text, slash, {5, slash + 2, {3790, 3860, 3960}});
  // A second-standard size keeps its mark beside the fraction: the "*"
  // written right after the size, not the "**" of the control unit's section
  // further along the line.
  if (slash + 1 < text.size() && text[slash + 1] == L'*') {
    const double next_line = printer.current_y;
    printer.text_font.size = 12;
    printer.current_x = 4060;
    printer.current_y = y0 - 50;
    printer.print(L"*");
    printer.current_y = next_line;
  }
}

}  // namespace

std::size_t inch_fraction_slash(std::wstring_view text) {
  for (std::size_t q = 3; q + 1 < text.size(); ++q) {
    if (text[q] != L'/') continue;
    const bool numerator = is_digit(text[q - 1]) && text[q - 2] == L' ' && (is_digit(text[q - 3]) || text[q - 3] == L' ');
    const bool denominator = is_digit(text[q + 1]) && (q + 2 >= text.size() || !is_digit(text[q + 2]));
    if (numerator && denominator) return q + 1;
  }
  return 0;
}

int print_report_text(ui::Printer& printer, const ReportFile& file, const ReportPagesInput& input) {
  const std::vector<ReportLine> rows = classify_lines(file);
  // The text ends on the closing entry, which even a file without its
  // version line has.
  const int n = std::max(file.line_count, 1);
  const int dollar = file.last_dollar_line;
  const int percent = file.last_percent_line;
  const bool fractions = input.english && !input.metric;
  const auto row_at = [&](int i) -> const ReportLine& { return rows[static_cast<std::size_t>(i)]; };

  report::PageRules rules;
  rules.last_slot = kLastPageLine;
  rules.last_row = n;
  rules.title = {std::wstring(10, L' ') + (input.english ? L"Calculationprogram ВИРН-Дорв " : L"Программа ВИРН-Дорв ") +
                 input.program_version};
  rules.bold = [&](int i) { return is_bold(row_at(i).line_class); };
  rules.kept_off = [&](int i, int j) {
    const ReportLineClass c = row_at(i).line_class;
    return (c == ReportLineClass::PipeCaption && j >= 54) || (i == dollar && j > kLastPageLine - (percent - dollar)) ||
           (i == percent && j > kLastPageLine - (n - percent)) || (c == ReportLineClass::Totals && j >= 50);
  };
  rules.ends_page = [&](int i, int j) -> std::optional<report::PageEnd> {
    const ReportLine& row = row_at(i);
    // The sprinkler table's separator gives way to the rule; a pipe row goes
    // on under the repeated caption.
    if (row.line_class == ReportLineClass::SprinklerSeparator && j >= 56) return report::PageEnd{kCutTableRule, false};
    if (row.line_class == ReportLineClass::PipeRow && j == 58) return report::PageEnd{kCutTableRule, true};
    if (row.text.empty() && j > 58) return report::PageEnd{};  // an empty line at a page's foot is dropped
    return std::nullopt;
  };
  rules.print_row = [&](int i) {
    const std::wstring& text = row_at(i).text;
    const std::size_t slash =
        fractions && i > 20 && text.find(L"with", 1) == std::wstring::npos ? inch_fraction_slash(text) : 0;
    if (slash)
      print_stacked_line(printer, text, slash);
    else
      printer.print(text);
  };
  // The last line the page took tells which table the break has cut.
  rules.continuation = [&](int i) {
    switch (row_at(i).line_class) {
      case ReportLineClass::PipeRow: return PipeTableContinuation(printer, input.english, input.metric);
      case ReportLineClass::SprinklerSeparator: return SprinklerTableContinuation(printer, input.english);
      default: return 2;
    }
  };

  report::PageBreak page_break(printer, input.calculation_number, input.english);
  report::print_report_pages(printer, rules, page_break);
  return page_break.next_page_number();
}

}  // namespace dorv::arbprint
