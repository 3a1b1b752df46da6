// A program killed while its solver runs, and started again: within a few
// seconds nothing of the killed run is left, and the next calculation's
// report holds its own solver's results, not those of the killed run's
// solver, which would otherwise answer into the same working files.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "tests/scenario/scenario.h"
#include "tests/support/processes.h"

namespace {

using dorv::scenario_test::ScenarioFolder;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A position scan that takes its input at once and answers as many seconds
// later as the file "delay" says: it copies spr.in into a folder of its own
// and scans there, through links to the programs. With the file "deaf" in
// the program folder it ignores a hang-up, as a solver may; with the file
// "escape" it first starts, through the command that file names, a helper
// that ignores a hang-up too.
constexpr const char* kSlowScan =
    "cd \"$(dirname \"$0\")\" || exit 1\n"
    "[ -f deaf ] && trap '' HUP\n"
    "[ -f escape ] && $(cat escape) sh -c \"trap '' HUP; sleep 60\" &\n"
    "w=scan.$$\n"
    "mkdir \"$w\" && cp spr.in \"$w/\" && ln -s ../gridscan ../gridio ../optimer \"$w/\" || exit 1\n"
    ": > \"$w.taken\"\n"
    "sleep \"$(cat delay)\"\n"
    "(cd \"$w\" && ./gridscan > /dev/null) && cp \"$w/spr.out\" spr.out\n"
    "rm -f prom.in\n";

// Opens a grid example and computes it again (its input is unchanged).
std::string compute(const std::string& id) {
  return "select Form1.ListView1 " + id + "\nclick Form1.Command1\nanswer OK\nanswer Yes\nclick Form2.Command1\n";
}

bool input_taken(const fs::path& folder) {
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".taken") return true;
  return false;
}

struct Kill {
  const char* name;
  bool deaf;          // the solver ignores a hang-up
  bool with_children;  // the program's own children are killed with it
  const char* escape;  // how the solver starts a helper that outlives it, if it does
  friend void PrintTo(const Kill& k, std::ostream* out) { *out << k.name; }
};

class KilledProgram : public ::testing::TestWithParam<Kill> {};

TEST_P(KilledProgram, LeavesNoSolverAndTheNextRunReadsItsOwnAnswer) {
  const Kill how = GetParam();
  ScenarioFolder folder;
  dorv::write_bytes(folder.dir() / "prom1.bat", kSlowScan);
  dorv::write_bytes(folder.dir() / "delay", "5\n");
  if (how.deaf) dorv::write_bytes(folder.dir() / "deaf", "");
  if (how.escape) dorv::write_bytes(folder.dir() / "escape", how.escape);

  // 1-R is computed; the program is killed once its solver has taken 1-R's input.
  const pid_t first = folder.start(compute("1-R"), "1");
  ASSERT_GT(first, 0);
  for (int i = 0; i < 3000 && !input_taken(folder.dir()); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(input_taken(folder.dir()));
  const auto killed_run = dorv::testing::processes_of(first, folder.dir());
  ASSERT_FALSE(killed_run.empty());
  ::kill(first, SIGKILL);
  if (how.with_children)
    for (const auto& p : killed_run)
      if (dorv::testing::ProcessStat s; dorv::testing::read_stat(p.pid, s) && s.ppid == first) ::kill(p.pid, SIGKILL);
  ::waitpid(first, nullptr, 0);

  // Started again at once, the program computes 3-R, whose own solver takes
  // longer than the killed run's has still to go, and stores it.
  dorv::write_bytes(folder.dir() / "delay", "8\n");
  std::chrono::milliseconds gone_after{};
  std::thread watch([&] { gone_after = dorv::testing::time_until_gone(killed_run, 20s); });
  const auto started = std::chrono::steady_clock::now();
  const auto next = folder.run(compute("3-R") + "answer Yes\nclick Form2.Command3\n", "2");
  const auto next_took = std::chrono::steady_clock::now() - started;
  watch.join();
  std::printf("killed run gone %lld ms after the kill; the next run took %lld ms\n",
              static_cast<long long>(gone_after.count()),
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(next_took).count()));

  EXPECT_LT(gone_after, 3s);
  EXPECT_EQ(next.exit_code, 0) << next.err << next.out;
  EXPECT_EQ(dorv::try_read_bytes(folder.dir() / "perform" / "3res.prr"),
            dorv::read_bytes(fs::path(DORV_EXAMPLES_DIR) / "3res.prr"));
  EXPECT_GE(next_took, 8s);  // its own solver's answer was waited for
  EXPECT_FALSE(folder.has("prom.run"));
}

INSTANTIATE_TEST_SUITE_P(Solver, KilledProgram,
                         ::testing::Values(Kill{"EndingOnAHangUp", false, false, nullptr},
                                           Kill{"IgnoringAHangUp", true, false, nullptr},
                                           Kill{"WithTheProgramsChildren", false, true, nullptr},
                                           Kill{"LeavingAHelperInASessionOfItsOwn", true, false, "setsid"},
                                           Kill{"LeavingAHelperWithTheProgramsChildren", true, true, "setsid"},
                                           // The helper takes nothing of the run's environment
                                           // with it either.
                                           Kill{"LeavingAHelperWithoutTheRunsEnvironment", true, true,
                                                "setsid env -i"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
