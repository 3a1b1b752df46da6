// The solver run: spr.out emptied, the flag file prom.in created, the
// command file of the chosen solver started, and a wait in short pauses that
// keep the window alive until the command file has ended; its flag then
// tells whether it did its work. The pauses are short so that a quick solver
// is not kept waiting for the rest of a second. A command file that cannot
// be started, or that ends without removing prom.in, is told as a failed
// run instead of being waited for ever; a flag removed by anything else
// (another run's solver) ends no wait.
#include <filesystem>

#include "gridcalc/gridrun.h"
#include "gridcalc/prompts.h"
#include "platform/command_wait.h"
#include "platform/host.h"
#include "platform/program_files.h"
#include "storage/line_file.h"

namespace dorv::grid {
namespace {

// The command files of the two grid solvers: the scan of every fire-square
// position through the network solver (gridscan), and gridsolve.
constexpr const wchar_t* kScanCommandFile = L"prom1.bat";
constexpr const wchar_t* kGridSolveCommandFile = L"prom2.bat";

StageEnd solver_failed(GridRun& run) {
  std::error_code ec;
  std::filesystem::remove(run.file(sys::kRunFlagFile), ec);
  ui::msg_box(L"Расчет решетки не выполнен: программа расчета завершилась, не выдав результатов. Нажмите ОК для "
              L"возврата к началу расчета.",
              ui::MsgButtons::OK, ui::MsgIcon::Critical, L"Прерывание расчета");
  return StageEnd::CommonExit;
}

}  // namespace

StageEnd RunGridSolver(GridRun& run) {
  try {
    write_bytes(run.file(sys::kSolverAnswerFile), "");
    write_bytes(run.file(sys::kRunFlagFile), "");
  } catch (const FileError&) {
    refuse(L"Не удалось подготовить файлы расчета spr.out и prom.in. Нажмите ОК для возврата к началу расчета.");
    return StageEnd::CommonExit;
  }
  const std::wstring command = run.state.SolverChoice == 1 ? kGridSolveCommandFile : kScanCommandFile;
  if (!run.hooks.start_command_file) return solver_failed(run);
  // Without a way to tell that the command file runs, its start is taken to
  // have run it to its end.
  const ui::CommandFileCalls calls{
      run.hooks.start_command_file,
      run.hooks.command_file_running ? run.hooks.command_file_running : std::function<bool()>([] { return false; }),
      run.hooks.pause};
  const ui::CommandWaitEnd end =
      ui::run_command_file_to_its_end(run.folder, command, run.file(sys::kRunFlagFile), calls);
  if (end == ui::CommandWaitEnd::NotStarted) {
    std::error_code ec;
    std::filesystem::remove(run.file(sys::kRunFlagFile), ec);
    ui::msg_box(L"Не удается запустить командный файл " + command + L". Расчет не выполнен.", ui::MsgButtons::OK,
                ui::MsgIcon::None, L"Остановка расчета из-за ошибки");
    return StageEnd::CommonExit;
  }
  if (end != ui::CommandWaitEnd::FlagRemoved) return solver_failed(run);
  return StageEnd::Continue;
}

}  // namespace dorv::grid
