// What every report printed into a PDF through dorv-scenario must hold: its
// title, the report file's lines in their order with the Cyrillic intact,
// embedded fonts, at least two pages of which the first is portrait. Pictures
// of its pages are kept for the test's artifacts.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/support/pdf_inspect.h"
#include "storage/line_file.h"

namespace dorv::scenario_test {

// The PDF's text for checks of the caller's own; empty when there is no PDF.
inline std::string expect_printed_report(const std::filesystem::path& pdf, const std::filesystem::path& report,
                                         const std::string& title, const std::filesystem::path& images) {
  if (!std::filesystem::exists(pdf)) {
    ADD_FAILURE() << "no PDF " << pdf;
    return {};
  }
  const std::string text = dorv::test::pdf_text(pdf);
  EXPECT_NE(text.find(title), std::string::npos);
  // Whole lines: one that ran past the edge of the page would be cut here.
  EXPECT_EQ(dorv::test::report_line_missing_in_pdf(dorv::read_lines(report), text), 0u) << text;
  const auto fonts = dorv::test::pdf_fonts(pdf);
  EXPECT_FALSE(fonts.empty());
  for (const auto& f : fonts) EXPECT_TRUE(f.embedded) << f.name;
  const auto sizes = dorv::test::pdf_page_sizes(pdf);
  EXPECT_GE(sizes.size(), 2u);
  if (!sizes.empty()) {
    EXPECT_LT(sizes[0].width, sizes[0].height);  // portrait
  }
  dorv::test::save_page_images(pdf, images, pdf.stem().string());
  return text;
}

// The height of the sheets a PDF is printed on, points.
inline constexpr double kA4Height = 841.89, kLetterHeight = 792;
// The margin an office printer leaves unprinted on every side of the sheet,
// points: nothing of a printout may stand in it.
inline constexpr double kPrinterMargin = 12;

// Every page of the PDF is a sheet `sheet_height` points tall on which every
// word and every mark (text, rules, the scheme's drawing) stands at least
// kPrinterMargin inside each edge. A line wholly off the sheet is not in the
// PDF's text at all: the caller's check of the report's lines finds it
// missing. Returns the words, each with its page.
inline std::vector<dorv::test::PdfWord> expect_inside_printer_margin(const std::filesystem::path& pdf,
                                                                      double sheet_height) {
  const auto sizes = dorv::test::pdf_page_sizes(pdf);
  for (const auto& size : sizes) EXPECT_NEAR(size.height, sheet_height, 0.5);
  const auto words = dorv::test::pdf_words(pdf);
  std::string outside;
  for (const auto& w : words) {
    const bool sheet = w.page >= 1 && static_cast<std::size_t>(w.page) <= sizes.size();
    const auto& size = sheet ? sizes[static_cast<std::size_t>(w.page) - 1] : dorv::test::PdfPageSize{};
    if (!sheet || w.x < kPrinterMargin || w.y < kPrinterMargin || w.right > size.width - kPrinterMargin ||
        w.bottom > size.height - kPrinterMargin)
      outside += "\n  page " + std::to_string(w.page) + ": \"" + w.text + "\" at " + std::to_string(w.x) + ", " +
                 std::to_string(w.y) + " to " + std::to_string(w.right) + ", " + std::to_string(w.bottom);
  }
  EXPECT_TRUE(outside.empty()) << pdf.filename() << " has words in the printer's margin:" << outside;
  const auto ink = dorv::test::pdf_ink_margins(pdf);
  EXPECT_EQ(ink.size(), sizes.size());
  for (std::size_t k = 0; k < ink.size(); ++k) {
    const auto& m = ink[k];
    EXPECT_TRUE(!m.ink || std::min({m.left, m.top, m.right, m.bottom}) >= kPrinterMargin)
        << pdf.filename() << " page " << k + 1 << " is printed up to " << m.left << " (left), " << m.top
        << " (top), " << m.right << " (right), " << m.bottom << " (bottom) points from the edges";
  }
  return words;
}

// The page of the first word that begins with `start`, 0 when none does.
inline int page_of_word(const std::vector<dorv::test::PdfWord>& words, const std::string& start) {
  for (const auto& w : words)
    if (w.text.rfind(start, 0) == 0) return w.page;
  return 0;
}

// The lowest word of a page: the last line's.
inline dorv::test::PdfWord lowest_word(const std::vector<dorv::test::PdfWord>& words, int page) {
  dorv::test::PdfWord lowest;
  for (const auto& w : words)
    if (w.page == page && w.bottom > lowest.bottom) lowest = w;
  return lowest;
}

}  // namespace dorv::scenario_test
