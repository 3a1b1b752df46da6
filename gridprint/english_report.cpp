// The English grid report as a whole: the unit question, the sources read,
// the stages written in order, and rezangl.txt saved safely.
#include <system_error>

#include "gridprint/english_grid_report.h"
#include "platform/host.h"
#include "platform/program_files.h"
#include "text/fileerror.h"
#include "storage/line_file.h"
#include "text/numtext.h"

namespace dorv::gridprint {

// Splits the line at blanks, tabs and commas, skipping whole runs of them, and reads each piece
// with num_value. For example, "1.5, 2 3" gives 1.5, 2 and 3, and a line of separators only gives
// no numbers.
std::vector<double> free_format_numbers(std::wstring_view line) {
  std::vector<double> numbers;
  std::size_t pos = 0;
  const auto separator = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L','; };
  while (pos < line.size()) {
    while (pos < line.size() && separator(line[pos])) ++pos;
    if (pos == line.size()) break;
    std::size_t end = pos;
    while (end < line.size() && !separator(line[end])) ++end;
    numbers.push_back(num_value(line.substr(pos, end - pos)));
    pos = end;
  }
  return numbers;
}

// Both scratch files lie in the report folder. The destructor removes them and ignores any
// failure, so they go once the object leaves scope.
ScratchNumbers::ScratchNumbers(const std::filesystem::path& folder) : a_(folder / "a"), b_(folder / "b") {}

ScratchNumbers::~ScratchNumbers() {
  std::error_code ignored;
  std::filesystem::remove(a_, ignored);
  std::filesystem::remove(b_, ignored);
}

// Writes the one line to the file, reads the file back and gathers the numbers of every line read.
// The values therefore come through the same file text they were written as.
std::vector<double> ScratchNumbers::round_trip(const std::filesystem::path& file, const std::wstring& line) {
  write_lines(file, {line});
  std::vector<double> numbers;
  for (const std::wstring& read_back : read_lines(file)) {
    const std::vector<double> more = free_format_numbers(read_back);
    numbers.insert(numbers.end(), more.begin(), more.end());
  }
  return numbers;
}

std::optional<Lines> english_grid_report_lines(EnglishGridSource& src, const std::vector<std::wstring>& spr_out,
                                               ReportUnits units, ScratchNumbers& scratch) {
  // The solver choice sets the layout spr.out is read in. If its tables can't be read, nothing is
  // returned and no stage is written.
  const int dead_end_flag = src.state.SolverChoice;
  const auto tables = grid::read_grid_result_tables(spr_out, dead_end_flag);
  if (!tables) return std::nullopt;
  Lines out;
  write_english_head(out, src, units);
  write_english_sprinkler_table(out, *tables, src.state.EffectiveK, units, scratch);
  write_english_node_table(out, *tables, dead_end_flag, units);
  write_english_feed_table(out, src.state.FeedSectionResults, units);
  write_english_closing(out, src.form, units);
  return out;
}

namespace {

const wchar_t* const kWarning = L"Предупреждение";

}  // namespace

EnglishReportResult MakeEnglishGridReport(const grid::GridFormTexts& form, grid::GridFormState& state,
                                          const std::filesystem::path& folder, const std::wstring& program_version,
                                          std::wstring& english_object_name) {
  EnglishReportResult result = report::start_english_report(folder, english_object_name);
  // A cancelled start reads and writes nothing.
  if (result.end == EnglishReportEnd::Cancelled) return result;

  const auto spr_out = try_read_lines(folder / sys::kSolverAnswerFile, CodePage::Cp866);
  EnglishGridSource src{form, state, program_version, english_object_name};
  try {
    std::optional<Lines> lines;
    {
      ScratchNumbers scratch(folder);
      if (spr_out) lines = english_grid_report_lines(src, *spr_out, result.units, scratch);
    }
    if (!lines) {
      ui::msg_box(L"Файл результатов расчета spr.out отсутствует или неполон. Англоязычная версия отчета не "
                  L"записана. Выполните расчет заново.",
                  ui::MsgButtons::OK, ui::MsgIcon::None, kWarning);
      return result;
    }
    // Only a complete set of lines reaches the report file. A FileError thrown anywhere in the try
    // block shows its message and returns the result unmarked.
    write_lines_atomic(folder / sys::kEnglishReportFile, *lines);
  } catch (const FileError& error) {
    ui::msg_box(error.message() + L" Англоязычная версия отчета не напечатана.", ui::MsgButtons::OK,
                ui::MsgIcon::None, kWarning);
    return result;
  }
  // Written is set only here. The early returns keep whatever end start_english_report gave.
  result.end = EnglishReportEnd::Written;
  return result;
}

}  // namespace dorv::gridprint
