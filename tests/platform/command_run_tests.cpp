// A command file's run under its keeper: it ends with everything it started,
// what left its group or session included, its keeper last; a process stuck
// in the kernel holds up neither the keeper nor the start's step for more
// than their bound; it holds none of the program's open files; and the
// start's step ends an earlier run, sessions of its own included, only when
// that run's program is gone and the run is really the one recorded.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/file.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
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

// A command file deaf to the hang-up whose helpers each start the next in a
// session of their own, all deaf, the last one saying that all have started:
// the deepest comes back to the keeper only once its parent is gone.
constexpr const char* kNestedSessions = "trap '' HUP\nsetsid sh nest.sh 3 &\nwait\n";
constexpr const char* kNest =
    "trap '' HUP\nif [ \"$1\" -gt 1 ]; then setsid sh nest.sh $(($1 - 1)) & else : > started; fi\nsleep 60\n";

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
      {"setsid sh -c 'trap \"\" HUP; sleep 60' &\n: > started\n", false,
       "a command file that leaves a process deaf to the hang-up in a session of its own"},
      {"trap '' HUP\nsetsid sh -c 'trap \"\" HUP; sleep 60' &\n: > started\nwait\n", true,
       "stopped, deaf to the hang-up, with a deaf process in a session of its own"},
      {kNestedSessions, true, "stopped, with sessions started by sessions, all deaf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramFolder f;
    f.put("run.bat", c.script);
    f.put("nest.sh", kNest);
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

TEST(CommandRun, AKilledProgramsRunEndsWithItsKeeperLast) {
  ProgramFolder f;
  f.put("run.bat", kNestedSessions);
  f.put("nest.sh", kNest);
  const pid_t program = ::fork();
  if (program == 0) {
    const auto run = CommandRun::start(f.dir(), L"run.bat", CommandOutput::Program);
    while (run) ::pause();
    ::_exit(1);
  }
  ASSERT_GT(program, 0);
  // The keeper, the command file, three helpers and their solvers.
  std::set<dorv::testing::Process> started;
  ASSERT_TRUE(until([&] { return (started = dorv::testing::processes_of(program, f.dir())).size() >= 8; }));
  dorv::testing::Process keeper;
  std::set<dorv::testing::Process> run;
  for (const auto& p : started)
    if (dorv::testing::ProcessStat s; dorv::testing::read_stat(p.pid, s) && s.ppid == program)
      keeper = p;
    else
      run.insert(p);
  ASSERT_TRUE(dorv::testing::alive(keeper));
  ::kill(program, SIGKILL);
  ::waitpid(program, nullptr, 0);
  // Looked at until all is gone: never the keeper before the rest. The
  // keeper is looked at first: a run process seen alive after the keeper was
  // seen gone outlived it, while one seen alive just before may end, and be
  // reaped by a keeper that then ends, before the keeper is looked at.
  bool keeper_went_first = false;
  EXPECT_TRUE(until(
      [&] {
        const bool keeper_gone = !dorv::testing::alive(keeper);
        const bool run_left = !dorv::testing::alive_of(run).empty();
        keeper_went_first = keeper_went_first || (run_left && keeper_gone);
        return !run_left && keeper_gone;
      },
      dorv::sys::kCommandRunGrace + 3s));
  EXPECT_FALSE(keeper_went_first);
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

// A process started in a session of its own, working in `folder`, with
// `mark` added to its environment when one is given.
pid_t start_in_session(const fs::path& folder, const char* script, const std::string& mark = {}) {
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  std::string entry = mark;
  if (!entry.empty()) env.push_back(entry.data());
  env.push_back(nullptr);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  const char* argv[] = {"/bin/sh", "-c", script, nullptr};
  pid_t pid = -1;
  posix_spawn(&pid, "/bin/sh", &actions, &attr, const_cast<char* const*>(argv), env.data());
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
  enum Keeper { Alive, Gone, GoneWorkingElsewhere, GoneLeftItsSession };
  enum Mark { NoMark, ProgramsMark, AnotherProgramsMark };
  struct Case {
    const char* what;
    Keeper keeper;
    bool program_alive;
    bool keeper_start_right;
    bool this_boot;
    bool ended;
    Mark mark = NoMark;
  };
  const Case cases[] = {
      {"the program is gone", Alive, false, true, true, true},
      {"its program still runs", Alive, true, true, true, false},
      {"the keeper's number now names another process", Alive, false, false, true, false},
      {"recorded in another boot", Alive, false, true, false, false},
      {"the keeper is gone, the run works on in the folder", Gone, false, true, true, true},
      {"the keeper is gone, the session's process works elsewhere", GoneWorkingElsewhere, false, true, true, false},
      {"the keeper is gone, a process of the run left its session and works elsewhere", GoneLeftItsSession, false,
       true, true, true, ProgramsMark},
      {"the keeper is gone, a process in a session of its own is another program's", GoneLeftItsSession, false, true,
       true, false, AnotherProgramsMark},
      {"a process of the run left its session, its program still runs", GoneLeftItsSession, true, true, true, false,
       ProgramsMark},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramFolder f, elsewhere;
    const unsigned long long program_start = start_of(::getpid()) + (c.program_alive ? 0 : 1);
    const std::string mark = c.mark == NoMark ? std::string()
                             : dorv::sys::run_mark(::getpid(), program_start + (c.mark == ProgramsMark ? 0 : 7));
    // The run: its keeper leads a session; when the keeper is gone, a
    // process of its session is left, or one of a session of its own.
    const bool in_folder = c.keeper == Alive || c.keeper == Gone;
    const pid_t keeper = start_in_session(in_folder ? f.dir() : elsewhere.dir(),
                                          c.keeper == Alive                ? "exec sleep 30"
                                          : c.keeper == GoneLeftItsSession ? "setsid sleep 30 & echo $! > member"
                                                                           : "sleep 30 & echo $! > member",
                                          mark);
    ASSERT_GT(keeper, 0);
    const unsigned long long keeper_start = start_of(keeper);
    dorv::testing::Process run{keeper, keeper_start};
    if (c.keeper != Alive) {
      ::waitpid(keeper, nullptr, 0);
      const fs::path member = (in_folder ? f : elsewhere) / "member";
      ASSERT_TRUE(until([&] { return fs::exists(member) && !dorv::read_bytes(member).empty(); }));
      const int pid = std::stoi(dorv::read_bytes(member));
      run = {pid, start_of(pid)};
    }
    ASSERT_TRUE(dorv::testing::alive(run));

    dorv::sys::RunRecord record{keeper, keeper_start + (c.keeper_start_right ? 0 : 1), ::getpid(), program_start,
                                boot_id()};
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
  // A control group after the boot is only ever the program's run's own.
  EXPECT_EQ(dorv::sys::RunRecord::parse("1234 99 5678 98 " + boot + " /user.slice/a b/dorv-run-5678-98-3\n")
                .value_or(dorv::sys::RunRecord{})
                .control_group,
            "/user.slice/a b/dorv-run-5678-98-3");
  for (const std::string& text : std::vector<std::string>{
           "", "1234 99 5678 98 " + boot, "1234 99 5678 " + boot + "\n", "1 99 5678 98 " + boot + "\n",
        "-1 99 5678 98 " + boot + "\n", "1234 99 0 98 " + boot + "\n", "1234 99 5678 98 x" + boot + "\n",
        "1234 99 5678 98 " + boot + " \n", "99999999999 99 5678 98 " + boot + "\n",
        "1234 99 5678 98 " + boot + " /dorv-run-5679-98-3\n", "1234 99 5678 98 " + boot + " /dorv-run-5678-98-\n",
        "1234 99 5678 98 " + boot + " /\n", "1234 99 5678 98 " + boot + " dorv-run-5678-98-3\n",
        "1234 99 5678 98 " + boot + " /a/../dorv-run-5678-98-3\n",
        "1234 99 5678 98 " + boot + " /dorv-run-5678-98-3/\n"})
    EXPECT_FALSE(dorv::sys::RunRecord::parse(text)) << text;
  // A record that is no record is removed and ends nothing.
  ProgramFolder f;
  f.put("prom.run", "1 1 1 1 x\n");
  dorv::sys::end_earlier_command_run(f.dir());
  EXPECT_FALSE(f.has("prom.run"));
}

// What a helper of the run holds of it: whether it is in a control group of
// a run's own, and whether it holds a run's marker.
bool in_a_run_group(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cgroup");
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with("0::") && line.find("/dorv-run-") != std::string::npos) return true;
  return false;
}
bool holds_a_run_marker(int pid) {
  std::error_code ec;
  for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end; !ec && it != end; it.increment(ec))
    if (fs::read_symlink(it->path(), ec).string().starts_with("/memfd:dorv-run")) return true;
  return false;
}

TEST(EarlierRun, EndsWhatLeftItsSessionAndEnvironmentOnceTheProgramAndKeeperAreKilledTogether) {
  struct Case {
    const char* what;
    bool group;          // the run may have a control group of its own
    const char* helper;  // started by the command file, deaf to the hang-up; says its number
  };
  const Case cases[] = {
      {"known by the run's marker alone", false, "setsid env -i sh -c 'trap \"\" HUP; echo $$ > helper; exec sleep 60'"},
      {"known by the run's control group alone: every descriptor closed", true,
       "setsid env -i sh -c 'exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&-; trap \"\" HUP; echo $$ > helper; exec sleep 60'"},
  };
  // Another folder's run, whose program (this one) still runs, is left alone
  // whatever the search finds.
  ProgramFolder elsewhere;
  elsewhere.put("run.bat", ": > started\nsleep 60\n");
  const auto other = CommandRun::start(elsewhere.dir(), L"run.bat", CommandOutput::Program);
  ASSERT_TRUE(other);
  ASSERT_TRUE(until([&] { return elsewhere.has("started"); }));
  const auto other_run = working_in(elsewhere);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramFolder f;
    f.put("run.bat", std::string(c.helper) + " &\ntrap '' HUP\nwait\n");
    const pid_t program = ::fork();
    if (program == 0) {
      dorv::sys::run_groups_off_for_tests = !c.group;
      const auto run = CommandRun::start(f.dir(), L"run.bat", CommandOutput::Program);
      while (run) ::pause();
      ::_exit(1);
    }
    ASSERT_GT(program, 0);
    ASSERT_TRUE(until([&] { return f.has("helper") && !dorv::read_bytes(f / "helper").empty(); }));
    const int pid = std::stoi(dorv::read_bytes(f / "helper"));
    const dorv::testing::Process helper{pid, start_of(pid)};
    if (c.group && !in_a_run_group(helper.pid)) {
      ::kill(program, SIGKILL);
      ::waitpid(program, nullptr, 0);
      other->stop();
      GTEST_SKIP() << "this machine lets a program make no control group of its own";
    }
    ASSERT_EQ(holds_a_run_marker(helper.pid), !c.group);
    ASSERT_EQ(in_a_run_group(helper.pid), c.group);
    const auto run = dorv::testing::processes_of(program, f.dir());
    // Both stopped first, so that neither sees the other end.
    for (const auto& p : run)
      if (dorv::testing::ProcessStat s; dorv::testing::read_stat(p.pid, s) && s.ppid == program) ::kill(p.pid, SIGSTOP);
    ::kill(program, SIGSTOP);
    for (const auto& p : run)
      if (dorv::testing::ProcessStat s; dorv::testing::read_stat(p.pid, s) && s.ppid == program) ::kill(p.pid, SIGKILL);
    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);
    ASSERT_TRUE(f.has("prom.run"));
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(dorv::testing::alive(helper));

    dorv::sys::end_earlier_command_run(f.dir());
    EXPECT_TRUE(dorv::testing::alive_of(run).empty());
    EXPECT_EQ(dorv::testing::alive_of(other_run).size(), other_run.size());
    for (const auto& p : dorv::testing::alive_of(run)) ::kill(p.pid, SIGKILL);
  }
  other->stop();
  EXPECT_TRUE(other->wait_for_end(dorv::sys::kCommandRunGrace + 3s));
}

// ---- a process stuck in the kernel ----

// A folder seen through a FUSE view whose server runs in the foreground
// under the test, so that it can be stopped: a process that closes a file
// of the view then waits in the kernel for an answer that does not come,
// and no kill ends it before the server goes on.
class StoppableView {
 public:
  StoppableView() {
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
      why_not_ = "/dev/fuse cannot be opened here";
      return;
    }
    fs::create_directories(base_ / "folder");
    fs::create_directories(view());
    const std::string folder = (base_ / "folder").string(), mount = view().string();
    const char* argv[] = {"bindfs", "-f", folder.c_str(), mount.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&server_, "bindfs", &actions, nullptr, const_cast<char* const*>(argv), environ) != 0) {
      server_ = -1;
      why_not_ = "bindfs is not installed (scripts/setup.sh installs it)";
    } else if (!until([&] { return mounted(); })) {
      why_not_ = "bindfs cannot mount a view here";
    }
    posix_spawn_file_actions_destroy(&actions);
  }
  ~StoppableView() {
    if (server_ > 0) {
      ::kill(server_, SIGCONT);
      (void)std::system(("fusermount3 -u -z '" + view().string() + "' > /dev/null 2>&1").c_str());
      ::kill(server_, SIGTERM);
      ::waitpid(server_, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(base_, ec);
  }
  StoppableView(const StoppableView&) = delete;
  StoppableView& operator=(const StoppableView&) = delete;

  const std::string& why_not() const { return why_not_; }
  fs::path view() const { return base_ / "view"; }
  void put(const std::string& name) const { dorv::write_bytes(base_ / "folder" / name, "x"); }
  void stop_server() const { ::kill(server_, SIGSTOP); }
  void go_on() const { ::kill(server_, SIGCONT); }

 private:
  bool mounted() const {
    struct statfs st {};
    return ::statfs(view().c_str(), &st) == 0 && static_cast<unsigned long>(st.f_type) == 0x65735546UL;
  }
  fs::path base_ = fs::temp_directory_path() / ("dorv_view_" + std::to_string(::getpid()));
  pid_t server_ = -1;
  std::string why_not_;
};

TEST(CommandRun, EndsWithinItsBoundWhenAProcessIsStuckInTheKernel) {
  StoppableView view;
  if (!view.why_not().empty()) GTEST_SKIP() << view.why_not();
  view.put("answer");
  ProgramFolder f;
  f.put("run.bat", "exec 3< '" + (view.view() / "answer").string() + "'\n: > started\nsleep 60\n");
  const auto run = CommandRun::start(f.dir(), L"run.bat", CommandOutput::Program);
  ASSERT_TRUE(run);
  ASSERT_TRUE(until([&] { return f.has("started"); }));
  const auto of_the_run = working_in(f);
  const auto recorded = dorv::sys::RunRecord::parse(f.get("prom.run"));
  ASSERT_TRUE(recorded);
  // Killed, the shell and its solver close the file and wait there.
  view.stop_server();
  run->stop();
  const auto bound = dorv::sys::kCommandRunGrace + dorv::sys::kCommandRunKillWait;
  EXPECT_TRUE(run->wait_for_end(bound + 3s));
  EXPECT_FALSE(dorv::testing::alive_of(of_the_run).empty());
  // The start's step waits for them no longer than the keeper did.
  const dorv::sys::RunRecord gone{run->group(), 0, ::getpid(), start_of(::getpid()) + 1, boot_id()};
  f.put("prom.run", gone.text());
  const auto started = std::chrono::steady_clock::now();
  dorv::sys::end_earlier_command_run(f.dir());
  EXPECT_LT(std::chrono::steady_clock::now() - started, bound + 3s);
  EXPECT_FALSE(f.has("prom.run"));
  // Let go by the kernel, they end of the kill they hold.
  view.go_on();
  EXPECT_TRUE(until([&] { return dorv::testing::alive_of(of_the_run).empty(); }));
  // The run's control group, which they kept, is left to whoever looks
  // after the system.
  dorv::sys::remove_run_group(recorded->control_group);
}

}  // namespace
