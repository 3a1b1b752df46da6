/*
 * Runs gridio: reads the command line and spr.in, checks the fire-square shift, builds the
 * position's network, and then in mode i writes the position's problem file, or in mode o reads
 * the solver's answer and writes the report to spr.out. run_grid_io_steps stops at the first
 * refusal, sends its message to out and returns its exit code. run_grid_io turns an exhausted
 * memory into the memory refusal and, on any code but kExitDone, clears what the mode would
 * otherwise leave behind.
 */
#include "solvers/gridio/gridio.h"

#include <algorithm>
#include <cctype>
#include <new>

#include "solvers/common/gridparams.h"
#include "solvers/common/resultfile.h"
#include "solvers/gridio/position.h"
#include "text/codepage.h"
#include "storage/line_file.h"

namespace dorv::solvers {

bool is_shift_text(const std::string& text) {
  // Only a nonempty run of ASCII digits passes: "07" does, "-1", "+3" and "" do not; "0" passes
  // here but the range check refuses it. The cast keeps isdigit defined for bytes above 127.
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

namespace {

int run_grid_io_steps(const std::vector<std::string>& args, const std::filesystem::path& folder, const ConsoleOut& out) {
  const auto parsed = parse_grid_io_arguments(args);
  if (!parsed) {
    out(kGridIoUsage);
    return kExitUsage;
  }
  const ParameterLoad load = load_grid_parameters(folder / kParameterFile, GridProgram::GridIo);
  if (load.exit_code != kExitDone) {
    out(load.message);
    return load.exit_code;
  }
  // A single branch line has no main to speak of: the network needs two.
  if (load.record.LineCount < 2) {
    out(kBadInputMessage);
    return kExitBadInput;
  }
  // The shift texts become part of the file names, so only whole numbers
  // from 1 on pass.
  if (!is_shift_text(parsed->along_text) || !is_shift_text(parsed->across_text) ||
      !grid_io_shift_in_range(load.record, parsed->along, parsed->across)) {
    out(kBadShiftMessage);
    return kExitBadShift;
  }
  const PositionNetwork net(load.record, parsed->along, parsed->across);
  const std::string stem = position_stem(parsed->along_text, parsed->across_text);
  if (parsed->mode == 'i') {
    // A tolerance typed on the command line goes first in the problem file; spr.in's own value is
    // written after it either way.
    const double tolerance = parsed->tolerance.value_or(net.record.Tolerance);
    const std::wstring problem = problem_file_text(net, tolerance);
    // Bound 0 checks finiteness only: the problem's conductances and heads have no kMaxResultValue
    // limit.
    if (!numbers_sensible(problem, 0)) {
      out(L"\n\n\nЗадача положения  " + from_utf8(stem) +
          L"  не может быть составлена: проводимости или напоры вне пределов представимых чисел.\n\n");
      return kExitNoConvergence;
    }
    if (!write_result_file(folder / (stem + ".in"), problem)) {
      out(L"\n\n\nНе удается записать файл  " + from_utf8(stem) + L".in !\n\n");
      return kExitNoOutput;
    }
    return kExitDone;
  }
  std::wstring why;
  // why is filled only when the file was there but could not be read; a missing file, or numbers
  // that answer another problem, leave it empty and get the general message.
  const auto answer = load_position_answer(folder / (stem + ".out"), net, why);
  if (!answer) {
    out(why.empty() ? L"\n\n\nНет полного ответа расчета сети в файле  " + from_utf8(stem) + L".out !\n\n" : why);
    return kExitNoAnswer;
  }
  const std::wstring report = position_report(net, *answer);
  // A solver answer that is finite but far beyond any installation is refused here rather than
  // reported.
  if (!numbers_sensible(report, kMaxResultValue)) {
    out(L"\n\n\nОтвет в файле  " + from_utf8(stem) +
        L".out  не является решением: напоры или расходы вне всяких пределов.\nРезультат не получен, файл  "
        L"spr.out  пуст.\n\n");
    return kExitNoConvergence;
  }
  if (!write_result_file(folder / kResultFile, report)) {
    out(kNoOutputMessage);
    return kExitNoOutput;
  }
  return kExitDone;
}

}  // namespace

int run_grid_io(const std::vector<std::string>& args, const std::filesystem::path& folder, const ConsoleOut& out) {
  int code = kExitDone;
  try {
    code = run_grid_io_steps(args, folder, out);
  } catch (const std::bad_alloc&) {
    code = refuse_for_memory(out);
  }
  // A successful run keeps its output.
  if (code == kExitDone) return code;
  // Whatever ended the run, no earlier output may pass for this run's: mode
  // o leaves spr.out empty, mode i leaves no problem file of the position.
  const char mode = args.empty() || args[0].empty() ? 0 : args[0][0];
  if (mode == 'o') {
    empty_result_file(folder / kResultFile);
  } else if (mode == 'i' && args.size() >= 3 && is_shift_text(args[1]) && is_shift_text(args[2])) {
    std::error_code ec;
    std::filesystem::remove(folder / (position_stem(args[1], args[2]) + ".in"), ec);
  }
  return code;
}

}  // namespace dorv::solvers
