// Storing a calculation in the register: a new network calculation (its
// input, report, scheme, drawing and English name into perform and into the
// all-users mirror, then its record into the catalog), as the network form
// stores it when it closes; and a stored one stored again: the save alone,
// and along the user's whole road: opened from the list ("Редактир.
// расчета"), run again (not timed), stored as its form closes and the list
// shown again. Each beside 4 and beside 1,000 stored calculations (three
// files each). The folders lie in the temporary folder (TMPDIR), on the disk
// as a register does; TMPDIR on a memory file system shows the program's own
// work without the disk's.
//
// perform_listings and mirror_listings: how many times one save reads the
// stored calculations' folder, and the mirror, whole (each opening of the
// folder to list it counted); flushes: how many times it waits for the disk
// (fsync of a file or a folder); readlinks and opens: the system calls that
// read a symbolic link (each part of a name made canonical is one) and that
// open a file or a folder by name, as the kernel counts them for this
// thread. Where the kernel's syscall counters cannot be had (no tracefs, or
// not allowed), those two are left out.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <dlfcn.h>
#include <linux/perf_event.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/headless.h"
#include "register/form1.h"
#include "register/modul1.h"
#include "storage/line_file.h"
#include "text/codepage.h"
#include "text/strings.h"

namespace {

namespace fs = std::filesystem;
using namespace dorv;
using namespace dorv::reg;

// The folders whose listings are counted (by device and inode), and the counts.
struct Folder {
  dev_t device = 0;
  ino_t inode = 0;
  bool is(const struct stat& st) const { return inode != 0 && st.st_dev == device && st.st_ino == inode; }
};
Folder g_perform, g_mirror;
std::atomic<long> g_perform_listings{0}, g_mirror_listings{0}, g_flushes{0};

Folder folder_at(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return {st.st_dev, st.st_ino};
}

void count_listing(const struct stat& st) {
  if (g_perform.is(st)) ++g_perform_listings;
  if (g_mirror.is(st)) ++g_mirror_listings;
}

// The kernel's count of some system calls made by this thread, through the
// tracepoints of their entry.
class SyscallCount {
 public:
  explicit SyscallCount(std::initializer_list<const char*> calls) {
    for (const char* call : calls) {
      std::ifstream id_file(std::string("/sys/kernel/tracing/events/syscalls/sys_enter_") + call + "/id");
      unsigned long long id = 0;
      if (!(id_file >> id)) {
        close_all();
        return;
      }
      perf_event_attr attr{};
      attr.type = PERF_TYPE_TRACEPOINT;
      attr.size = sizeof attr;
      attr.config = id;
      const int fd = static_cast<int>(::syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
      if (fd < 0) {
        close_all();
        return;
      }
      fds_.push_back(fd);
    }
  }
  ~SyscallCount() { close_all(); }
  SyscallCount(const SyscallCount&) = delete;
  SyscallCount& operator=(const SyscallCount&) = delete;

  bool counting() const { return !fds_.empty(); }
  long long total() const {
    long long sum = 0;
    for (const int fd : fds_) {
      long long n = 0;
      if (::read(fd, &n, sizeof n) == sizeof n) sum += n;
    }
    return sum;
  }

 private:
  void close_all() {
    for (const int fd : fds_) ::close(fd);
    fds_.clear();
  }
  std::vector<int> fds_;
};

}  // namespace

// Every listing of a folder opens it through one of these.
extern "C" DIR* opendir(const char* name) {
  static const auto real = reinterpret_cast<DIR* (*)(const char*)>(dlsym(RTLD_NEXT, "opendir"));
  struct stat st {};
  if (::stat(name, &st) == 0) count_listing(st);
  return real(name);
}

extern "C" DIR* fdopendir(int fd) {
  static const auto real = reinterpret_cast<DIR* (*)(int)>(dlsym(RTLD_NEXT, "fdopendir"));
  struct stat st {};
  if (::fstat(fd, &st) == 0) count_listing(st);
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
    g_perform = folder_at(perform);
    g_mirror = folder_at(mirror);
    Modul1::reset();
    Modul1::ProgramFolder = prog;
    host_.set_second(std::chrono::milliseconds(0));
    form_ = std::make_unique<Form1>(Modul1::Register);
    form_->show();
    number_ = stored + 1;
  }
  ~StoredRegister() {
    form_.reset();
    g_perform = {};
    g_mirror = {};
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(root_);
  }

  // The new calculation's number held and its working files written, as
  // "Новый расчет" and the network form leave them; what the last save
  // stored taken away again.
  void prepare_new_calculation() {
    const fs::path prog = root_ / "prog";
    for (const fs::path& folder : {prog / "perform", root_ / "users" / "VIRN-Dorv" / "Perform"})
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
    write_working_files(L"Склад «Восток»");
  }
  // The new calculation stored once, without a drawing, and listed; the
  // network form's place taken by one that only shows.
  bool store_first() {
    prepare_new_calculation();
    fs::remove(root_ / "prog" / "rezult.dwg");
    if (!store()) return false;
    Modul1::set_calc_form(Modul1::CalcKind::Arbitrary, [] {});
    form_->calculation_closed();
    return true;
  }
  // The calculation stored last opened from the list ("Редактир. расчета").
  bool open_from_list() {
    const auto& items = form_->ListView1.items();
    const std::wstring id = std::to_wstring(number_) + L"-T";
    for (std::size_t i = 0; i < items.size(); ++i)
      if (trim(items[i].text) == id) return form_->ListView1.dbl_click_item(static_cast<int>(i)), true;
    return false;
  }
  // The opened calculation run again: its working files changed.
  void run_again(int round) {
    write_working_files(L"Склад «Восток», вариант " + std::to_wstring(round));
    fs::remove(root_ / "prog" / "rezult.dwg");
  }
  void close_form() { form_->calculation_closed(); }
  bool store() {
    return form_->store_calculation({L" " + std::to_wstring(number_) + L"-T", L"24/07", L"Склад «Восток»"});
  }
  bool opened() const {
    return Modul1::Register.OpenedFromRegister && trim(Modul1::Register.CurrentCalcId) == std::to_wstring(number_) + L"-T";
  }

 private:
  void write_working_files(const std::wstring& object) {
    const fs::path prog = root_ / "prog";
    put(prog / "rezult1.txt", L"24/07\r\n" + object + L"\r\n#####1\r\n1 2 4.5 65\r\n#####4\r\n");
    put(prog / "rezres.txt", L"          Программа ВИРН-Дорв 5.4.0\r\n          Договор: 24/07\r\n");
    put(prog / "rezult.kms", L"scheme\r\n");
    put(prog / "rezult.dwg", L"");
    put(prog / "nazangl.txt", L"Store\r\n");
  }

  fs::path root_;
  std::string catalog_;
  int number_ = 0;
  ui::HeadlessHost host_;
  std::unique_ptr<Form1> form_;
};

// The counts of one save at a time, summed over the benchmark's saves and
// given per save; what the benchmark does between pause and resume is left
// out.
class SaveCounts {
 public:
  void start() {
    g_perform_listings = 0;
    g_mirror_listings = 0;
    g_flushes = 0;
    readlinks_at_start_ = readlinks_.total();
    opens_at_start_ = opens_.total();
  }
  void pause() {
    paused_ = {g_perform_listings, g_mirror_listings, g_flushes};
    readlinks_at_pause_ = readlinks_.total();
    opens_at_pause_ = opens_.total();
  }
  void resume() {
    g_perform_listings = paused_[0];
    g_mirror_listings = paused_[1];
    g_flushes = paused_[2];
    readlinks_at_start_ += readlinks_.total() - readlinks_at_pause_;
    opens_at_start_ += opens_.total() - opens_at_pause_;
  }
  void stop() {
    perform_listings_ += g_perform_listings;
    mirror_listings_ += g_mirror_listings;
    flushes_ += g_flushes;
    readlinks_sum_ += readlinks_.total() - readlinks_at_start_;
    opens_sum_ += opens_.total() - opens_at_start_;
    ++saves_;
  }
  void report(benchmark::State& state) const {
    const double saves = saves_ > 0 ? static_cast<double>(saves_) : 1;
    state.counters["perform_listings"] = perform_listings_ / saves;
    state.counters["mirror_listings"] = mirror_listings_ / saves;
    state.counters["flushes"] = flushes_ / saves;
    if (readlinks_.counting()) state.counters["readlinks"] = readlinks_sum_ / saves;
    if (opens_.counting()) state.counters["opens"] = opens_sum_ / saves;
  }

 private:
  SyscallCount readlinks_{"readlink", "readlinkat"};
  SyscallCount opens_{"open", "openat", "openat2", "creat"};
  long long readlinks_at_start_ = 0, opens_at_start_ = 0, readlinks_at_pause_ = 0, opens_at_pause_ = 0;
  std::array<long, 3> paused_{};
  long perform_listings_ = 0, mirror_listings_ = 0, flushes_ = 0, saves_ = 0;
  long long readlinks_sum_ = 0, opens_sum_ = 0;
};

// The benchmark's saves: `prepare` before each, not timed, then `save`,
// timed and counted, which hands what it does between its timed parts to
// the `untimed` it is given, and says why it failed (nothing when it did
// not); the first failure ends the benchmark.
template <class Prepare, class Save>
void run_saves(benchmark::State& state, Prepare prepare, Save save) {
  SaveCounts counts;
  const auto untimed = [&](const auto& step) {
    state.PauseTiming();
    counts.pause();
    step();
    counts.resume();
    state.ResumeTiming();
  };
  for (auto _ : state) {
    state.PauseTiming();
    prepare();
    counts.start();
    state.ResumeTiming();
    const char* failure = save(untimed);
    state.PauseTiming();
    counts.stop();
    state.ResumeTiming();
    if (failure) {
      state.SkipWithError(failure);
      break;
    }
  }
  counts.report(state);
}

void BM_StoreNewCalculation(benchmark::State& state) {
  StoredRegister reg(static_cast<int>(state.range(0)));
  run_saves(
      state, [&] { reg.prepare_new_calculation(); },
      [&](const auto&) { return reg.store() ? nullptr : "the calculation was not stored"; });
}
BENCHMARK(BM_StoreNewCalculation)->Arg(4)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A stored calculation opened from the list and run again (not timed), then
// stored as its form closes: the save alone; the list shown again after it
// (not timed).
void BM_StoreCalculationAgain(benchmark::State& state) {
  StoredRegister reg(static_cast<int>(state.range(0)));
  if (!reg.store_first()) return state.SkipWithError("the calculation was not stored");
  int round = 0;
  bool opened = true;
  run_saves(
      state,
      [&] {
        opened = reg.open_from_list() && reg.opened();
        reg.run_again(++round);
      },
      [&](const auto& untimed) -> const char* {
        if (!opened) return "the calculation was not opened";
        const bool stored = reg.store();
        untimed([&] { reg.close_form(); });
        return stored ? nullptr : "the calculation was not stored again";
      });
}
BENCHMARK(BM_StoreCalculationAgain)->Arg(4)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The whole road of storing a calculation again: opened from the list, run
// (not timed), stored as its form closes, and the list shown again.
void BM_OpenRunAndStoreAgain(benchmark::State& state) {
  StoredRegister reg(static_cast<int>(state.range(0)));
  if (!reg.store_first()) return state.SkipWithError("the calculation was not stored");
  int round = 0;
  run_saves(
      state, [] {},
      [&](const auto& untimed) -> const char* {
        if (!reg.open_from_list() || !reg.opened()) return "the calculation was not opened";
        untimed([&] { reg.run_again(++round); });
        const bool stored = reg.store();
        reg.close_form();
        return stored ? nullptr : "the calculation was not stored again";
      });
}
BENCHMARK(BM_OpenRunAndStoreAgain)->Arg(4)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
