#include "reportkit/report_pages.h"

#include <algorithm>

namespace dorv::report {

namespace {
// The pieces of a stacked fraction beside the row's own line: the numerator
// and the denominator in a smaller size, raised and lowered by a shift.
constexpr double kFractionPoints = 10;
constexpr double kFractionShift = 50;  // twips
}  // namespace

double line_spacing_to_fit(ui::Printer& printer, const std::vector<PageLines>& fullest_pages) {
  const ui::Font font = printer.text_font;
  const auto line_height = [&](double points) {
    printer.text_font.size = points;
    return printer.text_height();
  };
  const double denominator_foot = kFractionShift + line_height(kFractionPoints);
  const double foot = printer.scale_top() + printer.scale_height();
  double spacing = 1;
  for (const PageLines& page : fullest_pages) {
    double lines = 0;  // every line's height, the last one's included
    double last = 0;
    for (const LineRun& run : page) {
      if (run.count <= 0) continue;
      last = line_height(run.points);
      lines += run.count * last;
    }
    // The lines above the last are spaced; the last one needs its whole
    // height, or the depth of a denominator set under it.
    const double spaced = lines - last;
    const double room = foot - kPageTop - std::max(last, denominator_foot);
    if (spaced > 0) spacing = std::min(spacing, room / spaced);
  }
  printer.text_font = font;
  // On paper too short for the page even with no room between its lines
  // they stand on one another; they never go up the page.
  return std::max(spacing, 0.0);
}

void use_report_font(ui::Printer& printer) {
  printer.text_font.name = L"Courier New";
  printer.text_font.charset = 204;
}

std::wstring page_header_text(bool english, const std::wstring& calculation_number, int page_number) {
  // The page number as the report writes every whole number: a blank where
  // a minus sign would stand.
  const std::wstring page = (page_number < 0 ? L"" : L" ") + std::to_wstring(page_number);
  if (english) return std::wstring(47, L' ') + L"Calculation N" + calculation_number + L"  Page" + page;
  return std::wstring(52, L' ') + L"Расчет №" + calculation_number + L"  Стр." + page;
}

void PageBreak::operator()() {
  printer_.new_page();
  printer_.current_y = kPageTop;
  printer_.text_font.bold = true;
  printer_.print(page_header_text(english_, number_, next_page_));
  printer_.print(L"");
  printer_.text_font.bold = false;
  ++next_page_;
}

double StackedFraction(ui::Printer& printer, const std::wstring& blanked_line, wchar_t numerator, wchar_t denominator,
                       const FractionColumns& columns) {
  const double y0 = printer.current_y;
  printer.print(blanked_line);
  const double next_line = printer.current_y;
  printer.text_font.size = kFractionPoints;
  printer.current_x = columns.numerator_x;
  printer.current_y = y0 - kFractionShift;
  printer.print(std::wstring(1, numerator));
  printer.text_font.size = 12;
  printer.current_y = y0;
  printer.current_x = columns.slash_x;
  printer.print(L"/");
  printer.text_font.size = kFractionPoints;
  printer.current_x = columns.denominator_x;
  printer.current_y = y0 + kFractionShift;
  printer.print(std::wstring(1, denominator));
  // The next row follows at the pitch of every other row, so that a page of
  // rows with fractions is no longer than one without.
  printer.current_y = next_line;
  return y0;
}

double print_stacked_fraction_row(ui::Printer& printer, const std::wstring& text, std::size_t slash,
                                  const StackedRowLayout& layout) {
  std::wstring line = text.substr(0, slash >= 3 ? slash - 3 : 0) + std::wstring(layout.blanks, L' ');
  if (layout.resume_at < text.size()) line += text.substr(layout.resume_at);
  const wchar_t numerator = slash >= 2 ? text[slash - 2] : L' ';
  const wchar_t denominator = slash < text.size() ? text[slash] : L' ';
  return StackedFraction(printer, line, numerator, denominator, layout.columns);
}

}  // namespace dorv::report
