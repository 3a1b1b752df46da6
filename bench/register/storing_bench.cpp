// Storing a calculation in the register: a new network calculation (its
// input, report, scheme, drawing and English name into perform and into the
// all-users mirror, then its record into the catalog), as the network form
// stores it when it closes, beside 4 and beside 1,000 stored calculations
// (three files each). The folders lie in the temporary folder (TMPDIR), on
// the disk as a register does.
//
// perform_listings and mirror_listings: how many times one save reads the
// stored calculations' folder, and the mirror, whole (each opening of the
// folder to list it counted); flushes: how many times it waits for the disk
// (fsync of a file or a folder).
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/headless.h"
#include "register/form1.h"
#include "register/modul1.h"
#include "storage/line_file.h"
#include "text/codepage.h"

namespace {

namespace fs = std::filesystem;
using namespace dorv;
using namespace dorv::reg;

// The folders whose listings are counted, and the counts.
fs::path g_perform, g_mirror;
std::atomic<long> g_perform_listings{0}, g_mirror_listings{0}, g_flushes{0};

void count_listing(const fs::path& folder) {
  std::error_code ec;
  if (g_perform.empty()) return;
  const fs::path f = fs::weakly_canonical(fs::absolute(folder), ec);
  if (f == g_perform) ++g_perform_listings;
  if (f == g_mirror) ++g_mirror_listings;
}

}  // namespace

// Every listing of a folder opens it through one of these.
extern "C" DIR* opendir(const char* name) {
  static const auto real = reinterpret_cast<DIR* (*)(const char*)>(dlsym(RTLD_NEXT, "opendir"));
  count_listing(name);
  return real(name);
}

extern "C" DIR* fdopendir(int fd) {
  static const auto real = reinterpret_cast<DIR* (*)(int)>(dlsym(RTLD_NEXT, "fdopendir"));
  std::error_code ec;
  count_listing(fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec));
  return real(fd);
}

extern "C" int fsync(int fd) {
  static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
  ++g_flushes;
  return real(fd);
}

namespace {

void put(const fs::path& file, std::wstring_view text) { write_bytes(file, to_cp1251(text)); }

// A program folder with `stored` grid calculations in perform and in the
// mirror, listed in the catalog, and the register started on it.
class StoredRegister {
 public:
  explicit StoredRegister(int stored) {
    root_ = fs::temp_directory_path() / ("dorv_storing_bench_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    const fs::path prog = root_ / "prog", perform = prog / "perform", mirror = root_ / "users" / "VIRN-Dorv" / "Perform";
    fs::create_directories(perform);
    fs::create_directories(mirror);
    ::setenv("ALLUSERSPROFILE", (root_ / "users").c_str(), 1);
    std::wstring catalog;
    for (int n = 1; n <= stored; ++n) {
      const std::string s = std::to_string(n);
      const std::wstring id = L" " + std::to_wstring(n) + L"-R";
      for (const fs::path& folder : {perform, mirror}) {
        put(folder / (s + "in.prr"), id + L"\r\nСклад " + std::to_wstring(n) + L"\r\n.47\r\n");
        put(folder / (s + "res.prr"), L"          Объект: Склад\r\n          Договор: " + std::to_wstring(n) + L"\r\n");
        put(folder / (s + "angl.txt"), L"Store\r\n");
      }
      catalog += id + L"\r\n" + std::to_wstring(n) + L"\r\nСклад " + std::to_wstring(n) + L"\r\n";
    }
    put(prog / "prr.kat", catalog);
    put(prog / "sign.txt", L"Иванов И.И.\r\n");
    catalog_ = read_bytes(prog / "prr.kat");
    g_perform = fs::weakly_canonical(perform);
    g_mirror = fs::weakly_canonical(mirror);
    Modul1::reset();
    Modul1::ProgramFolder = prog;
    host_.set_second(std::chrono::milliseconds(0));
    form_ = std::make_unique<Form1>(Modul1::Register);
    form_->show();
    number_ = stored + 1;
  }
  ~StoredRegister() {
    form_.reset();
    g_perform.clear();
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(root_);
  }

  // The new calculation's number held and its working files written, as
  // "Новый расчет" and the network form leave them; what the last save
  // stored taken away again.
  void prepare_new_calculation() {
    const fs::path prog = root_ / "prog";
    for (const fs::path& folder : {prog / "perform", g_mirror})
      for (const char* suffix : {"in.prr", "res.prr", ".kms", ".dwg", "angl.txt"})
        fs::remove(folder / (std::to_string(number_) + suffix));
    write_bytes(prog / "prr.kat", catalog_);
    auto& r = Modul1::Register;
    r.OpenedFromRegister = false;
    r.CalcNumberBase = number_ - 1;
    r.CurrentCalcId = L"TI";
    r.NewCalcId = L" " + std::to_wstring(number_) + L"-T";
    Modul1::set_storage_paths(number_);
    sys::create_new(r.StoredInputPath);
    put(prog / "rezult1.txt", L"24/07\r\nСклад «Восток»\r\n#####1\r\n1 2 4.5 65\r\n#####4\r\n");
    put(prog / "rezres.txt", L"          Программа ВИРН-Дорв 5.4.0\r\n          Договор: 24/07\r\n");
    put(prog / "rezult.kms", L"scheme\r\n");
    put(prog / "rezult.dwg", L"");
    put(prog / "nazangl.txt", L"Store\r\n");
  }
  bool store() {
    return form_->store_calculation({L" " + std::to_wstring(number_) + L"-T", L"24/07", L"Склад «Восток»"});
  }

 private:
  fs::path root_;
  std::string catalog_;
  int number_ = 0;
  ui::HeadlessHost host_;
  std::unique_ptr<Form1> form_;
};

void BM_StoreNewCalculation(benchmark::State& state) {
  StoredRegister reg(static_cast<int>(state.range(0)));
  long perform_listings = 0, mirror_listings = 0, flushes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    reg.prepare_new_calculation();
    g_perform_listings = 0;
    g_mirror_listings = 0;
    g_flushes = 0;
    state.ResumeTiming();
    const bool stored = reg.store();
    state.PauseTiming();
    perform_listings += g_perform_listings;
    mirror_listings += g_mirror_listings;
    flushes += g_flushes;
    state.ResumeTiming();
    if (!stored) {
      state.SkipWithError("the calculation was not stored");
      break;
    }
  }
  const double saves = static_cast<double>(state.iterations());
  state.counters["perform_listings"] = saves > 0 ? perform_listings / saves : 0;
  state.counters["mirror_listings"] = saves > 0 ? mirror_listings / saves : 0;
  state.counters["flushes"] = saves > 0 ? flushes / saves : 0;
}
BENCHMARK(BM_StoreNewCalculation)->Arg(4)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
