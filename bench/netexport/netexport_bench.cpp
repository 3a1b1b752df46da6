// netexport on large descriptions, as a process of its own: the time of a
// run and its peak memory (peak_kib, the largest of the runs), with its exit
// code. Rectangles of nodes joined to their neighbours (side x side nodes,
// 5,000 outlets):
//   side 316   99,856 nodes, about the most an export holds (6.6 MB): the
//              whole export written;
//   side 952   a description of 63 MiB, 14 times past the nodes an export
//              may hold: refused at the line that passes the bound.
// The 63 MiB description once took 1.6 GB and ran for minutes (its check for
// pipes joining the same nodes grew with the square of the pipes); the
// largest network 29 s and 360 MB.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <malloc.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "storage/line_file.h"
#include "tests/netexport/grid_description.h"
#include "tests/support/program_folder.h"

namespace {

struct Run {
  int code = -1;
  long peak_kib = 0;
};

// A run of its own by fork and exec: a process spawned sharing this one's
// memory until exec would count this one's own peak as its peak.
Run run_netexport(const std::filesystem::path& folder, const std::filesystem::path& description) {
  const std::string exe = NETEXPORT_EXE, trub = TRUB_INF, out = folder.string(), in = description.string();
  const char* argv[] = {exe.c_str(), "-t", trub.c_str(), "-o", out.c_str(), in.c_str(), nullptr};
  Run run;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null < 0 || ::dup2(null, 2) < 0) ::_exit(126);
    ::execv(exe.c_str(), const_cast<char* const*>(argv));
    ::_exit(127);
  }
  if (pid < 0) return run;
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  if (WIFEXITED(status)) run.code = WEXITSTATUS(status);
  run.peak_kib = usage.ru_maxrss;
  return run;
}

void BM_NetexportProcess(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  dorv::testing::ProgramFolder f;
  // Given back before the runs: a run starts as a copy of this process.
  f.put("net.txt", dorv::testing::grid_description(side, side, 5000));
  ::malloc_trim(0);
  Run last;
  long peak = 0;
  for (auto _ : state) {
    last = run_netexport(f.dir(), f / "net.txt");
    peak = std::max(peak, last.peak_kib);
  }
  state.counters["description_mib"] = static_cast<double>(std::filesystem::file_size(f / "net.txt")) / (1 << 20);
  state.counters["peak_kib"] = static_cast<double>(peak);
  state.counters["exit_code"] = last.code;
}

}  // namespace

BENCHMARK(BM_NetexportProcess)->Arg(316)->Arg(952)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
