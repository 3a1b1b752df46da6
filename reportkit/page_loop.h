// The page loop both printed reports print their text with: a title, then
// the report's rows in a fixed number of slots a page, with the page header
// of every later page and the table a break has cut continued under its
// caption. What differs between the reports (the slots a page, which rows
// are bold, kept off a page's foot or end a page there, how a row is printed
// and what a continuation prints) is handed in as the report's page rules.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/printer.h"
#include "reportkit/report_pages.h"

namespace dorv::report {

// A page ended early by the row at a slot near its foot.
struct PageEnd {
  // Printed in the row's place, such as the rule that closes a cut table;
  // none leaves the slot empty.
  std::optional<std::wstring> closing_line;
  // The row is printed on the next page; otherwise it is printed nowhere.
  bool row_moves_on = false;
};

// One report's page rules. Rows are numbered from 1; row 1 is printed at 14
// points bold, every later row at 12 points.
struct PageRules {
  // The last slot of a page. Page 1's slots follow the title from slot 1; a
  // later page's header and the empty line under it take slots 0 and 1.
  int last_slot = 0;
  // The final row: an empty line that ends the text wherever it falls.
  int last_row = 0;
  // Printed above slot 1 of page 1, in the size and weight the print
  // command set.
  std::vector<std::wstring> title;
  // Whether a row other than row 1 prints bold.
  std::function<bool(int row)> bold;
  // A row that must not stand at this slot goes to the next page, so that a
  // caption is not left alone at a page's foot and a block stays whole. At
  // a page's first slot the row stays: a block longer than a page would
  // otherwise move on from page to page for ever.
  std::function<bool(int row, int slot)> kept_off;
  // A row that ends its page at this slot, such as a table row at a page's
  // foot; nothing for a row printed as it is.
  std::function<std::optional<PageEnd>(int row, int slot)> ends_page;
  // Prints a row at the current position, ending its line.
  std::function<void(int row)> print_row;
  // Right after a page header: the caption of the table the break has cut,
  // by the last row the page took. Returns the next page's first slot (2
  // where nothing is continued).
  std::function<int(int last_row_taken)> continuation;
};

// Prints the title and every row, ending with the final row, on the
// printer as the print command set it up (position at the page's top, the
// title's size and weight); page_break starts each later page. The lines are
// spaced so that a page of the fullest slots fits the paper, and spaced as
// before when the text is done. The document is left open.
void print_report_pages(ui::Printer& printer, const PageRules& rules, PageBreak& page_break);

}  // namespace dorv::report
