// Whole gridsolve runs: every shift of the fire square along the lines,
// relaxed to the form's tolerance 0.01, for grids of 10, 20 and 40 branch
// lines of 20 sprinklers and one of 60 lines of 60 (two dead-end positions
// beyond main 1, one beyond main 2, 24 open). Relaxing alone would take the
// 60 by 60 grid some 500 million relaxations a shift, minutes in all; Newton
// steps finish each shift where the relaxation crawls. Reports the
// relaxations of the run besides its time; the random order is fixed so that
// runs compare.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "solvers/gridsolve/gridsolve.h"
#include "tests/support/grid_files.h"
#include "tests/support/program_folder.h"

namespace {

using namespace dorv::solvers;

void BM_GridSolveRun(benchmark::State& state) {
  ParameterRecord r;
  r.SprinklerSpacing = 3;
  r.LineSpacing = 3;
  r.SprinklersPerLine = static_cast<int>(state.range(1));
  r.LineCount = static_cast<int>(state.range(0));
  r.LinePipeK = 13.97;
  r.MainPipeK = 110;
  r.SecondMainK = 110;
  r.MinHead = 10;
  r.SprinklerK = 0.47;
  r.OpenCount = 24;
  r.Tolerance = 0.01;
  r.RiserHeight = 1.5;
  r.DeadEnds1 = 2;
  r.DeadEnds2 = 1;
  SizeFireSquare(r);
  const auto dir = std::filesystem::temp_directory_path() / ("dorv_gridsolve_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const ConsoleOut quiet = [](std::wstring_view) {};
  ScanResult scan;
  for (auto _ : state) {
    GridNetwork net(r);
    set_start_heads(net);
    RelaxRandom random(1);
    scan = ScanShifts(net, random, dir / "spr.out", quiet);
    if (scan.outcome != ScanOutcome::Done) {
      state.SkipWithError("the relaxation did not converge");
      break;
    }
  }
  std::filesystem::remove_all(dir);
  state.counters["relaxations"] = static_cast<double>(scan.relaxations);
  state.counters["shifts"] = r.SprinklersPerLine - r.SquareWidth + 1;
  state.counters["nodes"] = NodeCount(r) + 2 * r.LineCount;
}

// Runs the grid (spr.in values in file order) with every random order
// 1..seeds; a seed that is given up fails the benchmark. Reports the seeds
// that converged, the relaxations of all runs and the median and longest run
// in seconds.
void run_every_seed(benchmark::State& state, const std::vector<double>& values, int seeds) {
  const std::vector<std::optional<double>> read(values.begin(), values.end());
  ParameterRecord r = *record_from_values(read);
  SizeFireSquare(r);
  const auto dir = std::filesystem::temp_directory_path() / ("dorv_gridsolve_seeds_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const ConsoleOut quiet = [](std::wstring_view) {};
  int converged = 0;
  long long relaxations = 0;
  std::vector<double> seconds;
  for (auto _ : state) {
    converged = 0;
    relaxations = 0;
    seconds.clear();
    for (int seed = 1; seed <= seeds; ++seed) {
      const auto start = std::chrono::steady_clock::now();
      GridNetwork net(r);
      set_start_heads(net);
      RelaxRandom random(static_cast<std::uint32_t>(seed));
      const ScanResult scan = ScanShifts(net, random, dir / "spr.out", quiet);
      seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      relaxations += scan.relaxations;
      if (scan.outcome == ScanOutcome::Done) ++converged;
    }
  }
  std::filesystem::remove_all(dir);
  if (converged != seeds) state.SkipWithError("a seed was given up");
  std::sort(seconds.begin(), seconds.end());
  state.counters["seeds_converged"] = converged;
  state.counters["relaxations"] = static_cast<double>(relaxations);
  state.counters["median_s"] = (seconds[(seconds.size() - 1) / 2] + seconds[seconds.size() / 2]) / 2;
  state.counters["longest_s"] = seconds.back();
}

// A 17-line grid, 15 sprinklers a line, seven open, at the form's tolerance:
// a shift that starts from the previous shift's near-solution has a low
// residual that falls slowly beneath the jitter of the random order.
void BM_SlowShiftsConverge(benchmark::State& state) {
  run_every_seed(state, {3, 3, 15, 17, 110, 572, 12.86, 0.74, 7, 0.01, 110, 0, 2, 572, 0, 0, 2}, 20);
}

// Branch line 3 carries almost nothing at the sixth shift, so that relaxing
// alone crawls there.
void BM_IdleLineEverySeed(benchmark::State& state) {
  run_every_seed(state, {2, 1.5, 8, 4, 1262, 34.5, 13.99, 1.06, 2, 0.01, 0, 0, 0.3, 135, 0, 3, 1}, 30);
}

// The 60 by 60 grid of BM_GridSolveRun as the program runs it, its console
// text written line by line to a file, each write flushed: what the console
// costs beside the solving. Reports the console's lines of node warnings and
// its size.
void BM_GridSolveConsole(benchmark::State& state) {
  dorv::testing::ProgramFolder f;
  f.install(GRIDSOLVE_EXE, "gridsolve");
  f.put("spr.in", dorv::testing::grid_parameter_text(
                      {3, 3, 60, 60, 13.97, 110, 10, 0.47, 24, 0.01, 0, 0, 1.5, 110, 0, 2, 1}));
  std::string console;
  for (auto _ : state) {
    if (f.run("GRIDSOLVE_SEED=1 ./gridsolve", &console) != 0) {
      state.SkipWithError("gridsolve failed");
      break;
    }
  }
  std::size_t warnings = 0;
  for (std::size_t p = console.find("СТРАННО"); p != std::string::npos; p = console.find("СТРАННО", p + 1)) ++warnings;
  state.counters["warning_lines"] = static_cast<double>(warnings);
  state.counters["console_bytes"] = static_cast<double>(console.size());
}

}  // namespace

BENCHMARK(BM_GridSolveConsole)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_IdleLineEverySeed)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_SlowShiftsConverge)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_GridSolveRun)
    ->Args({10, 20})
    ->Args({20, 20})
    ->Args({40, 20})
    ->Args({60, 60})
    ->ArgNames({"lines", "per_line"})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

BENCHMARK_MAIN();
