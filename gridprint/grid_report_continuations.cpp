/*
 * Prints the repeated caption and column header at the top of a page that cut the sprinkler, feed
 * or node table, and each of these returns the first slot left for the rows. The sprinkler and
 * feed headers are copied from the report's own rows after their caption line, while the node
 * header is built here for either language. It also decides which report rows carry an inch size
 * to be printed as a stacked fraction, and where the pieces of that fraction go.
 */
#include "gridprint/grid_report_text.h"

namespace dorv::gridprint {

namespace {

void print_all(ui::Printer& printer, const std::vector<const wchar_t*>& lines) {
  for (const wchar_t* line : lines) printer.print(line);
}

}  // namespace

// Only the caption is bold. The English caption has three lines against two Russian, so its rows
// start at slot 11 rather than 10.
int SprinklerTableContinuation(ui::Printer& printer, const GridReportRows& rows, const GridTextStyle& style) {
  printer.text_font.bold = true;
  int first_slot = 10;
  if (style.english) {
    print_all(printer, {L"                Pressures and flows in sprinklers (sprinkler's tubes)",
                        L"                which form most adversely located square of a fire",
                        L"                                 (continuation)"});
    first_slot = 11;
  } else {
    print_all(printer, {L"                Напоры и расходы в оросителях, входящих в наиболее",
                        L"       неблагоприятно расположенный квадрат пожара решетки (продолжение)"});
  }
  printer.text_font.bold = false;
  // The column header as the report holds it, down to its closing rule.
  for (int r = rows.LastOneRow + 1; r <= rows.LastOneRow + 5; ++r) printer.print(rows.row(r));
  return first_slot;
}

int FeedTableContinuation(ui::Printer& printer, const GridReportRows& rows) {
  printer.text_font.bold = true;
  printer.print(L"          Напоры и расходы участков питающего трубопровода (продолжение)");
  // The six report rows after the "&" caption line form the header, and rows resume at slot 9.
  for (int r = rows.FeedHeadingRow + 1; r <= rows.FeedHeadingRow + 6; ++r) printer.print(rows.row(r));
  return 9;
}

// The node table's header is not taken from the report: the English one has
// a line more (the units) and its own rule.
struct NodeHeader {
  std::vector<const wchar_t*> captions;
  std::wstring rule;
  std::vector<const wchar_t*> columns;
  const wchar_t* units;  // a last column line, or none
  // The first slot left for the rows below this header.
  int first_slot;
};

// The English header alone has a units line, in bar and L/min when metric_units is set and in psi
// and gpm otherwise. That extra line makes its first slot 12 against the Russian 11.
int NodeTableContinuation(ui::Printer& printer, const GridTextStyle& style) {
  const NodeHeader russian{{L"                Напоры и расходы в узлах основной и",
                            L"             дополнительной труб решетки (продолжение)"},
                           kNodeRule,
                           {L"          Номер |    Узлы осн. трубы  |   Узлы доп. трубы ",
                            L"          рядка |-------------------------------------------",
                            L"                |  Напор   |  Расход  |  Расход   |  Напор",
                            L"                |  м.в.ст. |   л/с    |   л/с     |  м.в.ст."},
                           nullptr,
                           11};
  const NodeHeader english{{L"                 Pressures and flows in nodes of left ",
                            L"                 and right cross mains (continuation)"},
                           std::wstring(12, L' ') + std::wstring(52, L'-'),
                           {L"                    |    Nodes of left    |    Nodes of right ",
                            L"             Branch |     cross mains     |     cross mains",
                            L"              line  |-------------------------------------------",
                            L"             nunber | Pressure, |  Flowe, |  Flowe,  | Pressure,"},
                           style.metric_units ? L"                    |    bar    |  L/min  |  L/min   |    bar"
                                              : L"                    |    psi    |   gpm   |   gpm    |    psi",
                           12};
  const NodeHeader& h = style.english ? english : russian;
  printer.text_font.bold = true;
  print_all(printer, h.captions);
  printer.text_font.bold = false;
  printer.print(h.rule);
  print_all(printer, h.columns);
  if (h.units) printer.print(h.units);
  printer.print(h.rule);
  return h.first_slot;
}

// Returns the position, counted from 1, of the first "/" at index 52 or beyond. Rows naming "SDR"
// or "Full", and rows under 53 characters, give 0. For example, a "/" at index 60 gives 61.
std::size_t stacked_fraction_slash(const std::wstring& text) {
  if (text.find(L"SDR") != std::wstring::npos || text.find(L"Full") != std::wstring::npos) return 0;
  if (text.size() < 53) return 0;
  const std::size_t at = text.find(L'/', 52);
  return at == std::wstring::npos ? 0 : at + 1;
}

report::StackedRowLayout stacked_row_layout(const std::wstring& text, bool feed_row) {
  // The whole inches stay in the line; the numerator, the slash and the
  // denominator give way to two blanks, and a "*" further on (the second
  // pipe standard's mark) follows directly.
  return {2, text.find(L'*', 52),
          feed_row ? report::FractionColumns{9830, 9900, 10000} : report::FractionColumns{8960, 9030, 9130}};
}

}  // namespace dorv::gridprint
