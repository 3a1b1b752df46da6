/*
 * Shared steps of the print command: the warning boxes, the printer's starting state, and the
 * choice between the plain report file and a freshly written English one.
 */
#include "reportkit/print_steps.h"

#include "platform/files.h"
#include "platform/host.h"
#include "platform/program_files.h"
#include "reportkit/report_pages.h"
#include "text/strings.h"

namespace dorv::report {

void warn_print(const std::wstring& text) {
  ui::msg_box(text, ui::MsgButtons::OK, ui::MsgIcon::None, L"Предупреждение");
}

void refuse_print_without_results() { warn_print(L"Для печати необходимо выполнить расчет!"); }

// Leaves the printer at the left edge of the page's top in 11-point bold, the state the title is
// printed in. The document name is the calculation number with surrounding blanks trimmed.
void set_up_report_printer(ui::Printer& printer, int scale_mode, const std::wstring& calculation_number) {
  printer.set_scale_mode(scale_mode);
  printer.set_orientation(ui::kPortrait);
  printer.set_document_name(trim(calculation_number));
  printer.current_x = 0;
  printer.current_y = kPageTop;
  printer.text_font.size = 11;
  printer.text_font.bold = true;
}

std::optional<ChosenReport> choose_report(const std::wstring& language,
                                          const std::function<EnglishReportResult()>& write_english) {
  ChosenReport chosen;
  // Any language code other than "2" picks the plain report file with no further checks.
  if (language != L"2") {
    chosen.file_name = sys::kReportFile;
    return chosen;
  }
  // The English report is built from the solver's answer file; without it nothing is written or
  // printed.
  if (!sys::file_exists(sys::kSolverAnswerFile)) {
    warn_print(L"Для получения англоязычной версии необходимо сначала выполнить расчет!");
    return std::nullopt;
  }
  const EnglishReportResult english = write_english();
  // Only a finished write goes on to print; a cancel gives no report.
  if (english.end != EnglishReportEnd::Written) return std::nullopt;
  chosen.file_name = sys::kEnglishReportFile;
  chosen.english = true;
  // Metric is true only for West European units.
  chosen.metric = english.units == ReportUnits::WestEuropean;
  return chosen;
}

}  // namespace dorv::report
