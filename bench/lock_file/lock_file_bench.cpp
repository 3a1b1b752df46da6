// A lock taken and released on a local disk, as every save, deletion and
// change of the catalog does (the folder is the system's temporary folder);
// and a lock left by a program that crashed, taken over at once, as the
// first save after a restart does.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>

#include "storage/lock_file.h"

namespace {

namespace fs = std::filesystem;

fs::path bench_folder() {
  const fs::path dir = fs::temp_directory_path() / ("dorv_lock_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

void BM_TakeAndRelease(benchmark::State& state) {
  const fs::path dir = bench_folder(), lock = dir / "prr.lck";
  for (auto _ : state) {
    auto taken = dorv::take_locks({lock}, std::chrono::milliseconds(0));
    if (!std::holds_alternative<dorv::HeldLocks>(taken)) state.SkipWithError("the lock was busy");
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_TakeAndRelease);

// As the previous version left it when it crashed: its text, no holder.
void BM_TakeOverALockLeftByACrash(benchmark::State& state) {
  const fs::path dir = bench_folder(), lock = dir / "prr.lck";
  for (auto _ : state) {
    state.PauseTiming();
    std::ofstream(lock, std::ios::binary) << "host 1\r\n0123456789abcdef0123456789abcdef\r\nkernel\r\n";
    state.ResumeTiming();
    auto taken = dorv::take_locks({lock}, std::chrono::seconds(10));
    if (!std::holds_alternative<dorv::HeldLocks>(taken)) state.SkipWithError("the lock was busy");
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_TakeOverALockLeftByACrash);

}  // namespace

BENCHMARK_MAIN();
