/*
 * Starts an English printout by asking which units to print in and reading the English object name
 * from the given folder. The name is read only once a unit choice has been made, so a cancelled
 * start leaves the caller's name as it was.
 */
#include "reportkit/english_start.h"

#include "platform/host.h"
#include "platform/program_files.h"
#include "storage/line_file.h"

namespace dorv::report {

// Yes gives US units and No gives West European units; Cancel or any other result gives no value,
// which the caller treats as cancelling.
std::optional<ReportUnits> ask_report_units() {
  const std::wstring question =
      L"      Выполнить распечатку англоязычной версии результатов расчета\r\n"
      L"в единицах США (кнопка ДА)?\r\n"
      L"      При нажатии кнопки НЕТ будет выполнена распечатка англоязычной\r\n"
      L" версии результатов расчета в западно-европейских единицах. ";
  switch (ui::msg_box(question, ui::MsgButtons::YesNoCancel, ui::MsgIcon::Question, L"Выбор версии печати", 0)) {
    case ui::MsgResult::Yes:
      return ReportUnits::US;
    case ui::MsgResult::No:
      return ReportUnits::WestEuropean;
    default:
      return std::nullopt;
  }
}

std::wstring english_object_name_in(const std::filesystem::path& folder) {
  const auto lines = try_read_lines(folder / sys::kEnglishNameFile);
  // A missing, unreadable or empty file gives an empty name; only the first line counts.
  return lines && !lines->empty() ? lines->front() : std::wstring();
}

// The name argument is written only when units were chosen.
EnglishReportResult start_english_report(const std::filesystem::path& folder, std::wstring& english_object_name) {
  EnglishReportResult result;
  const auto units = ask_report_units();
  if (!units) {
    result.end = EnglishReportEnd::Cancelled;
    return result;
  }
  result.units = *units;
  english_object_name = english_object_name_in(folder);
  return result;
}

// Returns the text between the first '(' and the next ')', or up to the end when no ')' follows;
// for example "x (15) y" gives "15". A row without '(' gives no value.
std::optional<std::wstring> valve_type_in(const std::wstring& valve) {
  const std::size_t open = valve.find(L'(');
  if (open == std::wstring::npos) return std::nullopt;
  const std::size_t close = valve.find(L')', open + 1);
  return valve.substr(open + 1, close == std::wstring::npos ? std::wstring::npos : close - open - 1);
}

}  // namespace dorv::report
