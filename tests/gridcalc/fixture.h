// A grid calculation run without its form: the form's texts and values, the
// pipe table of one standard, a program folder with the valve file, and a
// stand-in for the command file that leaves a prepared spr.out.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "gridcalc/gridrun.h"
#include "platform/headless.h"
#include "support/program_folder.h"
#include "text/codepage.h"
#include "storage/line_file.h"
#include "text/number.h"

namespace dorv::testing {

using namespace dorv::grid;

// One row of the branch-line end table. result_file writes `left` and `right` as the flows at the
// two ends and fixes every head column at 19.0 and 19.5, with 18.0 and 18.5 added in layout 1.
struct EndRow {
  int number;
  double left, right;
};

// spr.out as gridio (layout 0) or gridsolve (layout 1) writes it, with an
// optional ring line, the branch-line rows and an optional parallel line.
inline std::wstring result_file(int layout, double head, double flow, std::optional<double> ring,
                         const std::vector<EndRow>& rows, std::optional<std::pair<double, double>> parallel) {
  // Both layouts open with the same block of two opened-sprinkler pressures. Only the blocks after
  // it differ.
  std::string t = "Давления во вскрывшихся спринклерах:\n  5.00     5.10   \n";
  // Layout 0 gives the fire-square shift on two axes and adds an error line printed as 1e-6 with
  // eight decimals. Layout 1 gives only a rightward shift and has no error line.
  if (layout == 0) {
    t += "\nСмещение квадрата пожара:\n вправо  -   1,        вниз  -   1\n";
    t += cformat("\nПолный напор:   %6.2lf\nПолный расход: %7.3lf\nПогрешность:    %10.8lf\n", head, flow, 1e-6);
    t += "\nПараметры концов рядков:\n        Напор     Расход     Расход      Напор\n        слева     слева      "
         "справа      справа";
    // The ring line puts the ring flow on the left and its negation on the right. For example,
    // ring 2.5 prints 2.500 and -2.500, between heads 19.00 and 19.50.
    if (ring) t += cformat("\nмаг  %8.2lf   %8.3lf   %8.3lf   %8.2lf", 19.0, *ring, -*ring, 19.5);
    for (const auto& r : rows)
      t += cformat("\n%2d   %8.2lf   %8.3lf   %8.3lf   %8.2lf", r.number, 19.0, r.left, r.right, 19.5);
    if (parallel)
      t += cformat("\nмаг  %8.2lf   %8.3lf   %8.3lf   %8.2lf", 20.0, parallel->first, parallel->second, 20.0);
    // Only layout 0 ends with a newline after its last row. Layout 1 stops right after its last
    // row.
    t += "\n";
  } else {
    t += "\n\nСмещение вправо квадрата пожара:  1\n";
    t += cformat("\nПолный напор:   %6.2lf\nПолный расход: %7.3lf\n", head, flow);
    t += "\nПараметры концов рядков:\n           Напоры         Расход     Расход        Напоры\n           слева  "
         "        слева      справа        справа";
    // In layout 1 the ring line has a single flow column between its two heads.
    if (ring) t += cformat("\nмаг  %8.2lf          %8.3lf              %8.2lf", 19.0, *ring, 19.5);
    for (const auto& r : rows)
      t += cformat("\n%2d   %8.2lf%8.2lf  %8.3lf   %8.3lf   %8.2lf%8.2lf", r.number, 19.0, 18.0, r.left, r.right,
                   19.5, 18.5);
    if (parallel)
      t += cformat("\nмаг  %8.2lf           %8.3lf   %8.3lf  %8.2lf", 20.0, parallel->first, parallel->second, 20.0);
  }
  // The text is built as UTF-8 and widened, then every LF gets a CR in front of it, so "a\nb"
  // becomes "a\r\nb". Callers pass the result through to_cp866 before storing it as spr.out.
  std::wstring w = from_utf8(t);
  std::wstring crlf;
  for (wchar_t c : w) {
    if (c == L'\n') crlf += L'\r';
    crlf += c;
  }
  return crlf;
}

// Welded pipes: DN, outer diameter, wall, K_T.
inline PipeTable pipe_table(const std::vector<std::array<double, 4>>& rows) {
  // Rows keep the order given. Every table these tests build is ascending by DN.
  PipeTable t;
  for (const auto& r : rows) t.rows.push_back({r[0], r[1], r[2], r[3]});
  return t;
}
// This is the main table that load_pipe_tables supplies to every run. It has eleven sizes from DN
// 15 to DN 150. It holds no DN 45, so a field of 45 is not a welded pipe.
inline PipeTable welded_pipes() {
  return pipe_table({{15, 18, 2.0, 0.0755}, {20, 25, 2.0, 0.75},   {25, 32, 2.2, 3.44},   {32, 40, 2.2, 13.97},
                     {40, 45, 2.2, 28.7},   {50, 57, 2.5, 110},    {65, 76, 2.8, 572},    {80, 89, 2.8, 1429},
                     {100, 108, 2.8, 4322}, {125, 133, 3.2, 13530}, {150, 159, 3.2, 36920}});
}

// Each test edits `form`, `state`, `hooks` or the flags below, queues the host's answers and calls
// run(). The hooks log what the run did in `started`, `records`, `schemes_drawn` and `waits`.
class GridRunTest : public ::testing::Test {
 protected:
  GridRunTest() {
    // The valve file is copied into the program folder before any run. This lets the valve named
    // in Combo1_1 be looked up there.
    folder.install(std::filesystem::path(DORV_DATA_DIR) / "klap.inf", "klap.inf");
    // Label1 must hold at least as many entries as kGridFieldCaptions, or the copy would overrun
    // it.
    std::ranges::copy(kGridFieldCaptions, form.Label1.begin());
    // A grid of 4 branch lines of 6 sprinklers, 3 m by 4 m, fed at main 1.
    form.Text1 = {L" 5",   L" 0.47", L" 120", L" 4",   L" 6",   L" нет", L" нет", L" 3",   L" 4",  L" нет",
                  L"",     L" 25",   L" 40",  L" 40",  L" нет", L" нет", L" нет", L" нет", L" 0.08"};
    form.Text2 = L" 7-R";
    form.Text3 = L" Склад";
    form.Text8 = L" 12";
    form.Combo1_0 = L"ГОСТ 10704-91";
    form.Combo1_1 = L"Узел управления спринклерный водозаполненный";
    // The feed pipeline is one section of 10 m at diameter 50. Feed tests overwrite it or empty
    // it.
    form.Text4 = L"10d50";
    hooks.selected_contract = L" 12";
    // The welded table is always the main table. A second table and its phrase are set only when a
    // test filled `second_table`; otherwise no second standard exists for the run.
    hooks.load_pipe_tables = [this](GridFormTexts&, GridFormState& s) {
      s.MainPipeTable = welded_pipes();
      s.MainStandardPhrase = L" по ГОСТ 10704-91";
      if (!second_table.empty()) {
        s.SecondPipeTable = second_table;
        s.SecondStandardPhrase = L" по ГОСТ 3262-75";
      }
      return StageEnd::Continue;
    };
    hooks.draw_scheme = [this] { ++schemes_drawn; };
    // Each call appends its flag. The tests read true as a run that was given up.
    hooks.write_input_record = [this](bool given_up) { records.push_back(given_up); };
    // Every requested command name is logged first, so `started` shows the attempt even when
    // `command_file_starts` is false and the call fails. On success, `solver_output` (if set)
    // becomes spr.out in CP866, and prom.in is deleted unless `solver_removes_flag` was cleared.
    hooks.start_command_file = [this](const std::wstring& name) {
      started.push_back(name);
      if (!command_file_starts) return false;
      if (solver_output) folder.put("spr.out", to_cp866(*solver_output));
      if (solver_removes_flag) std::filesystem::remove(folder / "prom.in");
      return true;
    };
    // The command file always reports as finished, so the run never loops waiting on it. `pause`
    // only counts its calls.
    hooks.command_file_running = [] { return false; };
    hooks.pause = [this] { ++waits; };
  }

  // The program folder's directory is the working directory, so spr.in, spr.out and rezult2.txt
  // are read and written there.
  void run() { RunGridCalculation(form, state, hooks, folder.dir()); }
  // spr.out of an earlier run whose grid solution a run reuses.
  void reuse_solution() {
    // This is layout 0 with head 20.5, flow 5.125, one branch-line row and no ring or parallel
    // line. The stored record's " 20.5" and " 5.13" correspond to these two values.
    folder.put("spr.out", to_cp866(result_file(0, 20.5, 5.125, std::nullopt, {{1, 1.0, 0.5}}, std::nullopt)));
  }
  bool has(const char* name) const { return std::filesystem::exists(folder / name); }
  // Only the texts of message boxes are collected, in the order shown. Input prompts are left out.
  std::vector<std::wstring> message_texts() const {
    std::vector<std::wstring> t;
    for (const auto& m : host.messages()) t.push_back(m.request.text);
    return t;
  }

  ui::HeadlessHost host;
  ProgramFolder folder;
  GridFormTexts form;
  GridFormState state;
  GridRunHooks hooks;
  PipeTable second_table;
  std::optional<std::wstring> solver_output;  // spr.out the command file leaves, CR LF line ends
  // Clear this to make start_command_file return false.
  bool command_file_starts = true;
  bool solver_removes_flag = true;
  std::vector<std::wstring> started;
  std::vector<bool> records;
  int schemes_drawn = 0;
  int waits = 0;
};

}  // namespace dorv::testing
