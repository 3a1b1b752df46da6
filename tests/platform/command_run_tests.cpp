// A command file's run under its keeper: it ends with everything it started,
// what left its group included; it holds none of the program's open files;
// and the start's step ends an earlier run only when that run's program is
// gone and the run is really the one recorded.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/command_run.h"
#include "platform/run_record.h"
#include "storage/line_file.h"
#include "tests/support/processes.h"
#include "tests/support/program_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using dorv::sys::CommandOutput;
using dorv::sys::CommandRun;
using dorv::testing::ProgramFolder;

// Living processes that work in the folder.
std::set<dorv::testing::Process> working_in(const ProgramFolder& f) { return dorv::testing::processes_of(0, f.dir()); }

bool until(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
  return done();
}

TEST(CommandRun, EndsWithEverythingItStartedWhatLeftItsGroupIncluded) {
  struct Case {
    const char* script;
    bool stop;  // the program asks the run to end; else the command file ends by itself
    const char* what;
  };
  const Case cases[] = {
      {"sleep 30 &\n: > started\n", false, "a command file that leaves its solver running"},
      {"setsid sleep 30 &\nsleep 30 &\n: > started\nwait\n", true, "stopped, with a solver in a session of its own"},
      {"trap '' HUP\nsleep 30 &\n: > started\nwait\n", true, "stopped, deaf to the hang-up"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramFolder f;
    f.put("run.bat", c.script);
    const auto run = CommandRun::start(f.dir(), L"run.bat", CommandOutput::Program);
    ASSERT_TRUE(run);
    ASSERT_TRUE(until([&] { return f.has("started"); }));
    if (c.stop) run->stop();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(run->wait_for_end(dorv::sys::kCommandRunGrace + 3s));
    EXPECT_LT(std::chrono::steady_clock::now() - started, dorv::sys::kCommandRunGrace + 1s);
    // The run counts as ended only once nothing of it is left.
    EXPECT_TRUE(working_in(f).empty());
    EXPECT_FALSE(f.has("prom.run"));
  }
  EXPECT_FALSE(CommandRun::start(fs::temp_directory_path(), L"no such command file.bat", CommandOutput::Program));
}

TEST(CommandRun, HoldsNoFileThatTheProgramHasOpen) {
  // A lock the program holds on a file opened without close-on-exec: once
  // the program lets it go, it is free, while the run goes on.
  ProgramFolder f;
  f.put("run.bat", ": > started\nsleep 30\n");
  const fs::path lock = f / "dorv.lck";
  const int held = ::open(lock.c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const auto run = CommandRun::start(f.dir(), L"run.bat", CommandOutput::Program);
  ASSERT_TRUE(run);
  ASSERT_TRUE(until([&] { return f.has("started"); }));
  ::close(held);
  const int other = ::open(lock.c_str(), O_RDWR);
  EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  ::close(other);
  EXPECT_TRUE(run->running());
  run->stop();
  EXPECT_TRUE(run->wait_for_end(dorv::sys::kCommandRunGrace + 3s));
}

TEST(CommandRun, OutputComesThroughItsPipe) {
  ProgramFolder f;
  f.put("run.bat", "echo one\necho two >&2\n");
  const auto run = CommandRun::start(f.dir(), L"run.bat", CommandOutput::Pipe);
  ASSERT_TRUE(run);
  std::string text;
  char buffer[256];
  for (ssize_t got; (got = ::read(run->output(), buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  EXPECT_EQ(text, "one\ntwo\n");
  EXPECT_TRUE(run->wait_for_end(3s));
}

// ---- the start's step ----

// A process started in a session of its own, working in `folder`.
pid_t start_in_session(const fs::path& folder, const char* script) {
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  const char* argv[] = {"/bin/sh", "-c", script, nullptr};
  pid_t pid = -1;
  posix_spawn(&pid, "/bin/sh", &actions, &attr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return pid;
}

unsigned long long start_of(pid_t pid) {
  dorv::testing::ProcessStat s;
  dorv::testing::read_stat(pid, s);
  return s.start;
}

std::string boot_id() {
  std::ifstream in("/proc/sys/kernel/random/boot_id");
  std::string id;
  std::getline(in, id);
  return id;
}

TEST(EarlierRun, IsEndedOnlyWhenItsProgramIsGoneAndItIsTheRunRecorded) {
  enum Keeper { Alive, Gone, GoneWorkingElsewhere };
  struct Case {
    const char* what;
    Keeper keeper;
    bool program_alive;
    bool keeper_start_right;
    bool this_boot;
    bool ended;
  };
  const Case cases[] = {
      {"the program is gone", Alive, false, true, true, true},
      {"its program still runs", Alive, true, true, true, false},
      {"the keeper's number now names another process", Alive, false, false, true, false},
      {"recorded in another boot", Alive, false, true, false, false},
      {"the keeper is gone, the run works on in the folder", Gone, false, true, true, true},
      {"the keeper is gone, the session's process works elsewhere", GoneWorkingElsewhere, false, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramFolder f, elsewhere;
    // The run: its keeper leads a session; when the keeper is gone, a
    // process of its session is left.
    const pid_t keeper = start_in_session(c.keeper == GoneWorkingElsewhere ? elsewhere.dir() : f.dir(),
                                          c.keeper == Alive ? "exec sleep 30" : "sleep 30 & echo $! > member");
    ASSERT_GT(keeper, 0);
    const unsigned long long keeper_start = start_of(keeper);
    dorv::testing::Process run{keeper, keeper_start};
    if (c.keeper != Alive) {
      ::waitpid(keeper, nullptr, 0);
      const fs::path member = (c.keeper == Gone ? f : elsewhere) / "member";
      ASSERT_TRUE(until([&] { return fs::exists(member) && !dorv::read_bytes(member).empty(); }));
      const int pid = std::stoi(dorv::read_bytes(member));
      run = {pid, start_of(pid)};
    }
    ASSERT_TRUE(dorv::testing::alive(run));

    dorv::sys::RunRecord record{keeper, keeper_start + (c.keeper_start_right ? 0 : 1), ::getpid(),
                                start_of(::getpid()) + (c.program_alive ? 0 : 1), boot_id()};
    if (!c.this_boot) record.boot = "00000000-0000-0000-0000-000000000000";
    f.put("prom.run", record.text());
    dorv::sys::end_earlier_command_run(f.dir());
    // The step returns once what it ends has ended.
    EXPECT_EQ(dorv::testing::alive(run), !c.ended);
    // Looked at, a record is done with, unless its program still runs.
    EXPECT_EQ(f.has("prom.run"), c.program_alive);
    ::kill(run.pid, SIGKILL);
    ::waitpid(keeper, nullptr, 0);
  }
}

TEST(EarlierRun, ARecordIsReadOnlyWhole) {
  const std::string boot = "98ce69ac-c88f-4412-a5a3-05a03e0236c2";
  EXPECT_TRUE(dorv::sys::RunRecord::parse("1234 99 5678 98 " + boot + "\n"));
  for (const std::string& text : std::vector<std::string>{
           "", "1234 99 5678 98 " + boot, "1234 99 5678 " + boot + "\n", "1 99 5678 98 " + boot + "\n",
        "-1 99 5678 98 " + boot + "\n", "1234 99 0 98 " + boot + "\n", "1234 99 5678 98 x" + boot + "\n",
        "1234 99 5678 98 " + boot + " \n", "99999999999 99 5678 98 " + boot + "\n"})
    EXPECT_FALSE(dorv::sys::RunRecord::parse(text)) << text;
  // A record that is no record is removed and ends nothing.
  ProgramFolder f;
  f.put("prom.run", "1 1 1 1 x\n");
  dorv::sys::end_earlier_command_run(f.dir());
  EXPECT_FALSE(f.has("prom.run"));
}

}  // namespace
