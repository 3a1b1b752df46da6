// The pieces both printed reports (grid and arbitrary network) build their
// text pages from: the report font, the line spacing fitted to the paper,
// the page header that opens every page after the first, and an inch size
// set as a stacked fraction. All positions are twips on a printer left in
// twips (scale mode 0 with no user scale), the report font "Courier New" with
// the Cyrillic character set.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "platform/printer.h"

namespace dorv::report {

// Where a page's text begins: the title on page 1, the header on later pages.
inline constexpr double kPageTop = 500;

// The lines of a page from its top down, as runs of lines in one font size.
struct LineRun {
  double points = 12;
  int count = 0;
};
using PageLines = std::vector<LineRun>;

// The line spacing (the share of each font's own line height that a line
// moves down by) at which each of these pages, begun at kPageTop, ends inside
// the printer's printable area: 1 where they fit at the fonts' own heights,
// less where the fullest would run past the foot. A page's last line may be
// a row with a stacked fraction, whose denominator hangs below the row.
double line_spacing_to_fit(ui::Printer& printer, const std::vector<PageLines>& fullest_pages);

// While it lives, the printer spaces its lines so that the fullest pages of
// a printout fit its paper; afterwards they are spaced as before.
class FittedLineSpacing {
 public:
  FittedLineSpacing(ui::Printer& printer, const std::vector<PageLines>& fullest_pages)
      : printer_(printer), before_(printer.line_spacing()) {
    printer_.set_line_spacing(line_spacing_to_fit(printer, fullest_pages));
  }
  ~FittedLineSpacing() { printer_.set_line_spacing(before_); }
  FittedLineSpacing(const FittedLineSpacing&) = delete;
  FittedLineSpacing& operator=(const FittedLineSpacing&) = delete;

 private:
  ui::Printer& printer_;
  double before_;
};

// The report's monospaced font, in the Cyrillic character set, at its current
// size and weight.
void use_report_font(ui::Printer& printer);

// The header text of a page: "Расчет №" / "Calculation N", the calculation
// number as typed, "  Стр." / "  Page" and the page number with its leading
// blank ("  Стр. 2"), behind 52 (Russian) or 47 (English) blanks.
std::wstring page_header_text(bool english, const std::wstring& calculation_number, int page_number);

// The page header every page after the first begins with. The first header
// shows page 2; every header printed raises the number by one.
class PageBreak {
 public:
  PageBreak(ui::Printer& printer, std::wstring calculation_number, bool english)
      : printer_(printer), number_(std::move(calculation_number)), english_(english) {}

  // Ends the page and starts the next: the header at y 500, bold, in the font
  // size in force, then an empty line; bold is off afterwards. The header
  // and the empty line take the new page's slots 0 and 1.
  void operator()();

  // The number the next header will show.
  int next_page_number() const { return next_page_; }

 private:
  ui::Printer& printer_;
  std::wstring number_;
  bool english_;
  int next_page_ = 2;
};

// Where the pieces of a stacked fraction stand across the page (twips).
struct FractionColumns {
  double numerator_x = 0;
  double slash_x = 0;
  double denominator_x = 0;
};

// Prints a line that holds an inch size whose fraction the caller has blanked
// out of it (size and weight as the caller set them), then sets the fraction
// over that line: the numerator at 10 points 50 twips above the line, a
// 12-point slash on the line, the denominator at 10 points 50 twips below.
// The row takes one line like any other: the position is left at the start
// of the next line, the font size at 10 points. Returns the y the line was
// printed at.
double StackedFraction(ui::Printer& printer, const std::wstring& blanked_line, wchar_t numerator, wchar_t denominator,
                       const FractionColumns& columns);

// How a report sets the inch size "a b/c" of a row as a stacked fraction:
// the row is printed up to its whole inches, then `blanks` blanks where the
// blank before the numerator, the numerator, the slash and the denominator
// stood, then the row's text from the 0-based index `resume_at` on (nothing
// when that lies beyond the text); the pieces stand at `columns`.
struct StackedRowLayout {
  std::size_t blanks = 0;
  std::size_t resume_at = std::wstring::npos;
  FractionColumns columns;
};

// Prints a row whose inch size has its slash at position `slash` (from 1,
// past the numerator and its blank) as the layout sets it: the row's line,
// then the one-character numerator and denominator either side of the slash
// stacked over it (StackedFraction). Returns the y the line was printed at.
double print_stacked_fraction_row(ui::Printer& printer, const std::wstring& text, std::size_t slash,
                                  const StackedRowLayout& layout);

}  // namespace dorv::report
