#include "reportkit/page_loop.h"

namespace dorv::report {

namespace {

// The fullest pages: page 1 with the title, row 1 (14 points) and 12-point
// rows down to the last slot; a later page with its header, the empty line
// under it and every slot after them, where a continuation caption takes
// slots of its own. No line but the title and row 1 is above 12 points.
std::vector<PageLines> fullest_pages(double title_points, int title_lines, int last_slot) {
  return {{{title_points, title_lines}, {14, 1}, {12, last_slot - 1}}, {{12, last_slot + 1}}};
}

}  // namespace

void print_report_pages(ui::Printer& printer, const PageRules& rules, PageBreak& page_break) {
  use_report_font(printer);
  // The number of slots a page holds is fixed; on short paper the lines
  // stand closer rather than run off the sheet.
  const FittedLineSpacing spacing(
      printer, fullest_pages(printer.text_font.size, static_cast<int>(rules.title.size()), rules.last_slot));
  for (const std::wstring& line : rules.title) printer.print(line);

  int first_slot = 1;
  int row = 0;  // the row being printed
  for (;;) {
    for (int slot = first_slot; slot <= rules.last_slot; ++slot) {
      ++row;
      printer.text_font.size = row == 1 ? 14 : 12;
      printer.text_font.bold = row == 1 || rules.bold(row);
      if (row >= rules.last_row) {
        rules.print_row(rules.last_row);
        return;
      }
      if (slot != first_slot && rules.kept_off(row, slot)) {
        --row;
        break;
      }
      if (const std::optional<PageEnd> end = rules.ends_page(row, slot)) {
        if (end->closing_line) printer.print(*end->closing_line);
        if (end->row_moves_on) --row;
        break;
      }
      rules.print_row(row);
    }
    page_break();
    first_slot = rules.continuation(row);
  }
}

}  // namespace dorv::report
