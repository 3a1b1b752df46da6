// Lock files: taken over at once from a holder known to be gone, waited for
// while a live one holds them, waited for and then named as unknown where
// nobody can tell, released only while still the holder's own, taken all or
// none; held by the file itself wherever the kernel refuses to lock, and
// exclusive across two views of a share that keep their kernel locks to
// themselves. Each text an earlier version wrote is judged by what that
// version did; another boot is this computer's before a restart only by
// what no other user or computer can make (a user's own record of boots,
// this computer's identity, no time to come), and then whatever kernel lock
// a reader holds; a holder whose kernel locks cannot reach the file is
// never taken for dead; dead break locks block nothing.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "storage/line_file.h"
#include "storage/lock_file.h"
#include "storage/lock_liveness.h"
#include "storage/process_status.h"
#include "tests/support/fuse_views.h"
#include "tests/support/lock_holder.h"
#include "text/codepage.h"

namespace fs = std::filesystem;
using namespace dorv;
using Clock = std::chrono::steady_clock;
using dorv::testing::LockHeldByAnotherProcess;
using dorv::testing::LockTaker;
using dorv::testing::RunningCommand;

namespace {

std::string host() {
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  return name;
}

// The text this version writes, for a holder like this process but for what
// `change` makes of it; without `lock_file`, as the version before this one
// wrote it.
template <typename Change>
std::string current_text(Change change, long long since = std::time(nullptr), LockFileIdentity lock_file = {}) {
  ProcessIdentity holder = this_process();
  change(holder);
  return holder_text(holder, "0123456789abcdef0123456789abcdef", since, lock_file);
}

constexpr const char* kAnotherBoot = "0f0e0d0c-0b0a-4909-8807-060504030201";

// Another user of this computer, who may read the folder.
const char* const kAnotherUser = "setpriv --reuid=65534 --regid=65534 --clear-groups ";

// Runs the lock-taker program (through `prefix`); its output.
std::string lock_taker(const std::string& prefix, const std::string& arguments, int* exit_code = nullptr) {
  const fs::path out = fs::temp_directory_path() / ("dorv_lock_taker_" + std::to_string(::getpid()) + ".txt");
  const int rc = std::system((prefix + "'" + LOCK_TAKER_EXE + "' " + arguments + " > '" + out.string() + "' 2>&1").c_str());
  if (exit_code) *exit_code = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  const std::string text = try_read_bytes(out).value_or("");
  fs::remove(out);
  return text;
}

class LockFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("dorv_lock_file_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    // A record of boots of each test's own: a taking brings a record
    // forward at most once a second.
    static int tests = 0;
    boots_ = dir_ / ("boots-" + std::to_string(++tests));
    fs::create_directories(boots_);
    boot_record_folder_for_tests = boots_;
  }
  void TearDown() override {
    kernel_lock_refusal_for_tests = 0;
    boot_record_folder_for_tests.clear();
    fs::remove_all(dir_);
  }
  // The record of boots of `user` (this one's unless told otherwise).
  fs::path record_of(unsigned user = ::geteuid()) const { return boots_ / ("dorv-boots-" + std::to_string(user)); }
  // This user took a lock in `boot` on this computer, last `ago` before now.
  void record_boot(const std::string& boot, std::chrono::seconds ago) const {
    fs::create_directories(record_of());
    write_bytes(record_of() / boot, "");
    fs::last_write_time(record_of() / boot, fs::file_time_type::clock::now() - ago);
  }
  fs::path at(const std::string& name) const { return dir_ / name; }
  static bool taken(const std::variant<HeldLocks, LockHolder>& r) { return std::holds_alternative<HeldLocks>(r); }
  // The lock is this process's, and its file says so.
  void expect_mine(const fs::path& file) const {
    EXPECT_NE(read_bytes(file).find(" " + std::to_string(::getpid()) + "\r\n"), std::string::npos) << read_bytes(file);
  }

  fs::path dir_, boots_;
};

TEST_F(LockFileTest, ALockLeftByAHolderKnownToBeGoneIsTakenAtOnce) {
  const std::string me = host();
  const std::string gone = std::to_string(dorv::testing::ended_process());
  // As each kind of holder that crashed leaves it, nobody holding a kernel
  // lock on it (the folder is on a local file system).
  struct Case {
    const char* holder;
    std::string text;
  };
  std::vector<Case> cases = {
      {"this version, another process namespace of this boot",
       current_text([](ProcessIdentity& h) { h.pid_namespace += 1; })},
      {"this version, its process number given to another process since",
       current_text([](ProcessIdentity& h) { h.pid = ::getppid(), h.start = 1; })},
      {"this version, its process gone", current_text([&](ProcessIdentity& h) { h.pid = std::stoll(gone); })},
      {"the way before this one, by flock", "host 1\r\n0123\r\nkernel\r\n"},
      {"the way before this one, where it could not lock, on this computer", me + " " + gone + "\r\n0123\r\nfile\r\n"},
      {"the earliest version, on this computer", me + " " + gone + "\r\n"},
      {"a holder that crashed before its text was written", ""},
  };
  // A boot this computer recorded, the lock taken before it last took one
  // in that boot.
  record_boot(kAnotherBoot, std::chrono::seconds(0));
  cases.push_back({"this version, another boot of this computer, taken while it ran",
                   current_text([](ProcessIdentity& h) { h.boot = kAnotherBoot; }, std::time(nullptr) - 60)});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.holder);
    write_bytes(at("prr.lck"), c.text);
    // Left a minute ago.
    fs::last_write_time(at("prr.lck"), fs::last_write_time(at("prr.lck")) - std::chrono::minutes(1));
    const auto begin = Clock::now();
    auto r = take_locks({at("prr.lck")}, std::chrono::seconds(10));
    EXPECT_TRUE(taken(r));
    EXPECT_LT(Clock::now() - begin, std::chrono::seconds(1));
    expect_mine(at("prr.lck"));
    EXPECT_EQ(locks_held().size(), 1u);
  }
  // A holder of this version in a process of its own that crashed.
  int rc = -1;
  lock_taker("", "crash '" + at("prr.lck").string() + "'", &rc);
  ASSERT_EQ(rc, 0);
  ASSERT_TRUE(fs::exists(at("prr.lck")));
  EXPECT_TRUE(taken(take_locks({at("prr.lck")}, std::chrono::seconds(10))));
  EXPECT_TRUE(locks_held().empty());
  EXPECT_FALSE(fs::exists(at("prr.lck")));
  EXPECT_FALSE(fs::exists(at("prr.lck.break")));
}

TEST_F(LockFileTest, AHolderNobodyCanTellAliveIsWaitedForNamedAndTakenOverOnlyByWord) {
  const std::string me = host();
  LockHeldByAnotherProcess sleeper(at("sleeper.lck"), "");  // a live process of this computer
  ASSERT_TRUE(sleeper.held());
  const std::string live = std::to_string(sleeper.pid());
  const long long now = std::time(nullptr);
  const struct {
    const char* holder;
    std::string text, computer, process;
  } cases[] = {
      {"this version, another computer",
       current_text([](ProcessIdentity& h) { h.host = "far-host", h.pid = 77, h.boot = "b2", h.machine = "m2"; }),
       "far-host", "77"},
      {"this version, a computer made from this one's image, since this boot",
       current_text([](ProcessIdentity& h) { h.host = "twin", h.pid = 78, h.boot = "b3"; }), "twin", "78"},
      {"this version, another computer, its text's time past what nanoseconds hold (since when its file was made)",
       current_text([](ProcessIdentity& h) { h.host = "far-host", h.pid = 77, h.boot = "b2", h.machine = "m2"; },
                    10000000000LL),
       "far-host", "77"},
      {"the way before this one, where it could not lock, another computer", "far-host 77\r\n0123\r\nfile\r\n", "far-host",
       "77"},
      {"the version before last (host pid, token), another computer", "far-host 77\r\n0123\r\n", "far-host", "77"},
      {"the earliest version, another computer", "far-host 77\r\n", "far-host", "77"},
      {"a file just made, its text not yet written", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.holder);
    write_bytes(at("prr.lck"), c.text);
    const auto begin = Clock::now();
    auto r = take_locks({at("prr.lck")}, std::chrono::milliseconds(100));
    EXPECT_GE(Clock::now() - begin, std::chrono::milliseconds(100));
    ASSERT_FALSE(taken(r));
    const LockHolder holder = std::get<LockHolder>(r);
    EXPECT_FALSE(holder.alive_known);
    EXPECT_EQ(to_utf8(holder.computer), c.computer);
    EXPECT_EQ(to_utf8(holder.process), c.process);
    EXPECT_LE(std::abs(std::chrono::duration_cast<std::chrono::seconds>(holder.since.time_since_epoch()).count() - now),
              5);
    EXPECT_EQ(read_bytes(at("prr.lck")), c.text);
    // Taken over by the user's word: exactly the file judged, and only
    // while it stands as it was judged.
    write_bytes(at("prr.lck"), c.text + "changed\r\n");
    EXPECT_FALSE(break_lock(holder));
    write_bytes(at("prr.lck"), c.text);
    auto again = take_locks({at("prr.lck")}, std::chrono::milliseconds(0));
    ASSERT_FALSE(taken(again));
    EXPECT_TRUE(break_lock(std::get<LockHolder>(again)));
    EXPECT_TRUE(taken(take_locks({at("prr.lck")}, std::chrono::milliseconds(0))));
    EXPECT_FALSE(fs::exists(at("prr.lck")));
  }
}

TEST_F(LockFileTest, AnEarlierVersionsHolderIsAliveWhileItsProcessRunsAndDeadOnceItIsGone) {
  // Each text an earlier version wrote for a holder that took no kernel lock
  // (or whose identity names its process), of a process of this computer.
  LockHeldByAnotherProcess sleeper(at("sleeper.lck"), "");
  ASSERT_TRUE(sleeper.held());
  const pid_t pid = sleeper.pid();
  const std::string live = host() + " " + std::to_string(pid);
  const auto status = process_status(pid);
  ASSERT_TRUE(status);
  const struct {
    const char* version;
    std::string text;
  } cases[] = {
      {"the earliest (host pid)", live + "\r\n"},
      {"the version before last (host pid, token)", live + "\r\n0123456789abcdef0123456789abcdef\r\n"},
      {"the flock version where the kernel could not lock (file)", live + "\r\n0123\r\nfile\r\n"},
      {"the version before this one (its identity, no lock file)",
       current_text([&](ProcessIdentity& h) { h.pid = pid, h.start = status->start; })},
  };
  const auto plant = [&](const std::string& text) {
    write_bytes(at("prr.lck"), text);
    fs::last_write_time(at("prr.lck"), fs::last_write_time(at("prr.lck")) - std::chrono::minutes(1));
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    plant(c.text);
    auto r = take_locks({at("prr.lck")}, std::chrono::milliseconds(50));
    ASSERT_FALSE(taken(r));
    // Known alive: waited for and never offered for a take-over.
    EXPECT_TRUE(std::get<LockHolder>(r).alive_known);
    EXPECT_EQ(std::get<LockHolder>(r).process, std::to_wstring(pid));
    EXPECT_EQ(read_bytes(at("prr.lck")), c.text);
  }
  sleeper.let_go();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.version) + ", its process gone");
    plant(c.text);
    EXPECT_TRUE(taken(take_locks({at("prr.lck")}, std::chrono::milliseconds(0))));
    EXPECT_FALSE(fs::exists(at("prr.lck")));
  }
}

TEST_F(LockFileTest, NoOtherUserChangesALockFileOrKeepsADeadHolderAliveByAKernelLock) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user can be had only by root";
  if (std::system("command -v setpriv > /dev/null && command -v flock > /dev/null") != 0)
    GTEST_SKIP() << "setpriv or flock is not installed";
  // The other user may read the folder, not write it.
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec);
  const std::string file = "'" + at("prr.lck").string() + "'";
  const auto pin = [&](const char* how) {
    return std::string(kAnotherUser) + "flock " + how + " " + file + " sh -c 'echo pinned; exec cat'";
  };
  {
    // Taken under the laxest umask.
    const mode_t umask_before = ::umask(0);
    LockTaker live(LOCK_TAKER_EXE, "", at("prr.lck"));
    ::umask(umask_before);
    ASSERT_TRUE(live.held()) << live.answer();
    EXPECT_NE(std::system((std::string(kAnotherUser) + "sh -c 'printf x >> " + file + "' 2> /dev/null").c_str()), 0);
    RunningCommand pinned(pin("--shared"));
    ASSERT_EQ(pinned.answer(), "pinned");
    // Its text still its own, its holder's release removes it.
    live.let_go();
    EXPECT_FALSE(fs::exists(at("prr.lck")));
  }
  // A holder of this computer that crashed, its file kept under another
  // user's flock: its process decides, and the lock is taken at once.
  int rc = -1;
  lock_taker("", "crash " + file, &rc);
  ASSERT_EQ(rc, 0);
  RunningCommand pinned(pin("--exclusive"));
  ASSERT_EQ(pinned.answer(), "pinned");
  const auto begin = Clock::now();
  EXPECT_TRUE(taken(take_locks({at("prr.lck")}, std::chrono::seconds(10))));
  EXPECT_LT(Clock::now() - begin, std::chrono::seconds(1));
}

TEST_F(LockFileTest, AnotherBootIsThisComputerBeforeARestartOnlyByWhatNoOtherUserOrComputerCanMake) {
  // Taking a lock records the boot in the taking user's own record.
  ASSERT_TRUE(taken(take_locks({at("own.lck")}, std::chrono::milliseconds(0))));
  EXPECT_TRUE(fs::is_regular_file(record_of() / boot_id()));
  // A lock of this version with this computer's identity and another boot,
  // as this computer left it before a restart or as a clone of it holds it;
  // the record as the case has it (root alone may make another user's).
  const bool root = ::geteuid() == 0;
  constexpr unsigned kStranger = 65534;
  const long long now = std::time(nullptr);
  const auto ago = [](long long seconds) { return std::chrono::seconds(seconds); };
  // `user` took a lock in the other boot `seen` before now, by his record
  // in the folder `place` (his own unless told).
  const auto recorded = [&](unsigned user, std::chrono::seconds seen, fs::path place = {}) {
    if (place.empty()) place = record_of(user);
    fs::create_directories(place);
    write_bytes(place / kAnotherBoot, "");
    fs::last_write_time(place / kAnotherBoot, fs::file_time_type::clock::now() - seen);
    for (const fs::path& made : {place, place / kAnotherBoot}) ASSERT_EQ(::lchown(made.c_str(), user, user), 0);
  };
  const unsigned me = ::geteuid();
  struct Case {
    const char* standing;
    std::function<void()> record;
    long long since;
    bool dead;
    bool by_root = false;         // the case needs another user
    bool lock_of_stranger = false;  // the lock file is another user's
    std::string machine = {};     // the text's machine identity, when not this computer's
    bool pinned = false;          // a shared flock, as any reader may take, held on the file
  };
  const Case cases[] = {
      {.standing = "recorded, taken while this computer took locks in that boot",
       .record = [&] { recorded(me, ago(0)); }, .since = now - 60, .dead = true},
      {.standing = "the same, a reader's shared flock held on the file", .record = [&] { recorded(me, ago(0)); },
       .since = now - 60, .dead = true, .pinned = true},
      {.standing = "recorded, taken after this computer last took one in it (a clone of it, imaged running)",
       .record = [&] { recorded(me, ago(3600)); }, .since = now - 60, .dead = false},
      {.standing = "not recorded (a clone's boot), taken before this boot", .record = [] {}, .since = 1, .dead = false},
      {.standing = "recorded, the text another computer's (this /var/tmp copied from its)",
       .record = [&] { recorded(me, ago(0)); }, .since = now - 60, .dead = false,
       .machine = "feedfacefeedfacefeedfacefeedface"},
      {.standing = "recorded with a time to come", .record = [&] { recorded(me, ago(-86400)); }, .since = now - 60,
       .dead = false},
      {.standing = "recorded, the text's time to come", .record = [&] { recorded(me, ago(0)); }, .since = now + 3600,
       .dead = false},
      {.standing = "the record a link to a folder of this user's",
       .record =
           [&] {
             recorded(me, ago(0), dir_ / "elsewhere");
             fs::create_directory_symlink(dir_ / "elsewhere", record_of());
           },
       .since = now - 60, .dead = false},
      {.standing = "no record at all", .record = [&] { fs::remove_all(boots_); }, .since = now - 60, .dead = false},
      {.standing = "recorded by another user", .record = [&] { recorded(kStranger, ago(0)); }, .since = now - 60,
       .dead = false, .by_root = true},
      {.standing = "the lock file another user's, recorded by him", .record = [&] { recorded(kStranger, ago(0)); },
       .since = now - 60, .dead = true, .by_root = true, .lock_of_stranger = true},
      {.standing = "recorded in a folder another user made at this user's name",
       .record = [&] { recorded(kStranger, ago(0), record_of()); }, .since = now - 60, .dead = false, .by_root = true},
      {.standing = "the same, and this user's record beside it",
       .record =
           [&] {
             recorded(kStranger, ago(0), record_of());
             recorded(me, ago(0), fs::path(record_of().string() + ".0000000000000000"));
           },
       .since = now - 60, .dead = true, .by_root = true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.standing);
    if (c.by_root && !root) continue;
    fs::remove_all(boots_);
    fs::create_directories(boots_);
    fs::remove_all(dir_ / "elsewhere");
    c.record();
    const std::string text = current_text(
        [&](ProcessIdentity& h) {
          h.boot = kAnotherBoot;
          if (!c.machine.empty()) h.machine = c.machine;
        },
        c.since);
    write_bytes(at("prr.lck"), text);
    if (c.lock_of_stranger) {
      ASSERT_EQ(::lchown(at("prr.lck").c_str(), kStranger, kStranger), 0);
    }
    std::optional<RunningCommand> pinned;
    if (c.pinned) {
      pinned.emplace("flock --shared '" + at("prr.lck").string() + "' sh -c 'echo pinned; exec cat'");
      ASSERT_EQ(pinned->answer(), "pinned");
    }
    auto r = take_locks({at("prr.lck")}, std::chrono::milliseconds(0));
    EXPECT_EQ(taken(r), c.dead);
    if (c.dead) continue;
    ASSERT_FALSE(taken(r));
    EXPECT_FALSE(std::get<LockHolder>(r).alive_known);
    EXPECT_EQ(read_bytes(at("prr.lck")), text);
  }
}

TEST_F(LockFileTest, DeadBreakLocksAtEveryDepthAreRemovedAtOnce) {
  // Left by holders of this computer that crashed: a taker that crashed while
  // it took a dead lock over, then one that crashed while it removed that
  // taker's break lock (the version before this one took a break lock's
  // break lock for that).
  const std::string dead = current_text([](ProcessIdentity& h) { h.pid = dorv::testing::ended_process(); });
  const std::vector<std::vector<std::string>> cases = {
      {"prr.lck", "prr.lck.break"},
      {"prr.lck", "prr.lck.break", "prr.lck.break.break"},
      {"prr.lck.break", "prr.lck.break.break"},
      {"prr.lck.break.break"},
  };
  for (const bool at_start : {false, true}) {
    for (const auto& files : cases) {
      SCOPED_TRACE(std::string(at_start ? "at the start: " : "taken: ") + files.front() + " .. " + files.back());
      for (const auto& name : files) {
        write_bytes(at(name), dead);
        fs::last_write_time(at(name), fs::last_write_time(at(name)) - std::chrono::minutes(1));
      }
      const auto begin = Clock::now();
      if (at_start)
        clear_dead_lock(at("prr.lck"));
      else
        EXPECT_TRUE(taken(take_locks({at("prr.lck")}, std::chrono::seconds(10))));
      EXPECT_LT(Clock::now() - begin, std::chrono::seconds(1));
      for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename().string().find("prr.lck"), std::string::npos) << entry.path();
    }
  }
}

TEST_F(LockFileTest, TwoTakersOfADeadLockAndItsDeadBreakLockNeverBothHoldIt) {
  // Round after round, a dead lock and its dead break lock are found by two
  // programs at once, each of which then counts under the lock: both remove
  // what is dead, neither removes what the other made since.
  constexpr int kRounds = 20, kTakings = 10;
  const std::string dead = current_text([](ProcessIdentity& h) { h.pid = dorv::testing::ended_process(); });
  write_bytes(at("counter"), "000000000000");
  const auto count = [&] {
    return lock_taker("", "count '" + at("prr.lck").string() + "' '" + at("counter").string() + "' " +
                              std::to_string(kTakings));
  };
  for (int round = 1; round <= kRounds; ++round) {
    write_bytes(at("prr.lck"), dead);
    write_bytes(at("prr.lck.break"), dead);
    auto one = std::async(std::launch::async, count), two = std::async(std::launch::async, count);
    ASSERT_EQ(one.get() + two.get(), "") << "round " << round;
  }
  EXPECT_EQ(std::atol(read_bytes(at("counter")).c_str()), 2 * kRounds * kTakings);
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_EQ(entry.path().filename().string().find("prr.lck"), std::string::npos) << entry.path();
}

TEST_F(LockFileTest, ThreeTakersSlowedBetweenTheStepsOfRemovingDeadLocksNeverHoldItTwoAtOnce) {
  // Delays put between a taker's system calls by strace, on the calls that
  // touch one file (-P): so the takers meet in the order each round sets.
  if (std::system("strace -f -qq -o /dev/null true > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "strace cannot trace a process here: no delay can be put between a taker's steps";
  using std::chrono::milliseconds;
  const auto slowed = [](const std::vector<fs::path>& on, const std::string& delays) {
    std::string prefix = "strace -f -qq -o /dev/null ";
    for (const auto& file : on) prefix += "-P '" + file.string() + "' ";
    return prefix + delays + " ";
  };
  struct Taker {
    std::string prefix;
    milliseconds comes;
  };
  struct Round {
    const char* what;
    std::vector<std::string> dead;
    std::vector<Taker> takers;
  };
  const fs::path lock = at("prr.lck"), breaker = at("prr.lck.break"), breakers = at("prr.lck.break.break");
  const std::vector<Round> rounds = {
      {"the first judges the break lock dead and is slow to remove it (or to put back what it moved "
       "aside); the second removes it meanwhile, takes it, and is slow to remove the lock; the third "
       "comes between them",
       {"prr.lck", "prr.lck.break"},
       {{slowed({breaker}, "-e inject=rename:delay_enter=1s:when=1 -e inject=renameat2:delay_enter=1500ms "
                           "-e inject=unlink:delay_enter=1s:when=1"),
         milliseconds(0)},
        {slowed({lock}, "-e inject=unlink:delay_enter=2s:when=1"), milliseconds(300)},
        {"", milliseconds(1200)}}},
      {"a level below, with the break lock's own dead break lock: the first slow at each removal of "
       "that one, the second slow to remove the break lock, the third slow to remove the lock",
       {"prr.lck", "prr.lck.break", "prr.lck.break.break"},
       {{slowed({breakers}, "-e inject=rename:delay_enter=1s:when=1 -e inject=renameat2:delay_enter=1500ms "
                            "-e inject=unlink:delay_enter=1s"),
         milliseconds(0)},
        {slowed({breaker}, "-e inject=unlink:delay_enter=2s:when=1"), milliseconds(300)},
        {slowed({lock}, "-e inject=unlink:delay_enter=2s:when=1"), milliseconds(1200)}}},
  };
  const std::string dead = current_text([](ProcessIdentity& h) { h.pid = dorv::testing::ended_process(); });
  for (const auto& round : rounds) {
    SCOPED_TRACE(round.what);
    for (const auto& name : round.dead) write_bytes(at(name), dead);
    // Each holds what it took until all have answered: a second "taken"
    // is a second holder while the first still holds.
    std::vector<std::future<std::unique_ptr<LockTaker>>> answers;
    const auto start = Clock::now();
    for (const auto& taker : round.takers)
      answers.push_back(std::async(std::launch::async, [&, taker] {
        std::this_thread::sleep_until(start + taker.comes);
        return std::make_unique<LockTaker>(LOCK_TAKER_EXE, taker.prefix, lock, 8000);
      }));
    std::vector<std::unique_ptr<LockTaker>> takers;
    std::string said;
    for (auto& answer : answers) {
      takers.push_back(answer.get());
      said += takers.back()->answer() + "; ";
    }
    EXPECT_EQ(std::count_if(takers.begin(), takers.end(), [](const auto& t) { return t->held(); }), 1) << said;
    takers.clear();
    // Nothing left blocks the next taker.
    EXPECT_TRUE(taken(take_locks({lock}, std::chrono::seconds(10))));
    for (const auto& entry : fs::directory_iterator(dir_))
      EXPECT_EQ(entry.path().filename().string().find("prr.lck"), std::string::npos) << entry.path();
  }
}

TEST_F(LockFileTest, ALockHeldIsTheSameLockThroughABindMountOfItsFolder) {
  // Two names of one folder that no path tells apart: a bind mount, made in
  // a mount namespace of a child's own. What goes wrong is told by the
  // child's exit code.
  const fs::path folder = at("folder"), bound = at("bound");
  fs::create_directories(folder);
  fs::create_directories(bound);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(folder.c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) != 0)
      ::_exit(77);
    try {
      auto outer = take_locks({folder / "prr.lck"}, std::chrono::milliseconds(0));
      if (!taken(outer)) ::_exit(1);
      {
        auto inner = take_locks({bound / "prr.lck"}, std::chrono::milliseconds(0));
        if (!taken(inner)) ::_exit(2);
        if (locks_held().size() != 1) ::_exit(3);
      }
      if (!fs::exists(folder / "prr.lck")) ::_exit(4);
      std::get<HeldLocks>(outer).release();
      ::_exit(fs::exists(bound / "prr.lck") ? 5 : 0);
    } catch (const std::exception&) {
      ::_exit(6);
    }
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no bind mount may be made here (it needs a mount namespace)";
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "1: not taken through its folder; 2: busy through the bind mount, held by this very process; "
         "3: held twice; 4: removed when the taking through the bind mount was released; 5: left at the end; "
         "6: an error";
}

TEST_F(LockFileTest, ABreakLockInTheWayIsNamedAndOnlyTheVeryFileJudgedIsRemoved) {
  // A dead lock, and beside it a break lock of another computer's taker,
  // which nobody can tell alive.
  write_bytes(at("prr.lck"), current_text([](ProcessIdentity& h) { h.pid = dorv::testing::ended_process(); }));
  const auto far_text = [](long long pid) {
    return current_text([&](ProcessIdentity& h) { h.host = "far-host", h.pid = pid, h.boot = kAnotherBoot; });
  };
  write_bytes(at("prr.lck.break"), far_text(77));
  auto r = take_locks({at("prr.lck")}, std::chrono::milliseconds(0));
  ASSERT_FALSE(taken(r));
  const LockHolder holder = std::get<LockHolder>(r);
  EXPECT_FALSE(holder.alive_known);
  EXPECT_EQ(holder.file, at("prr.lck"));
  EXPECT_EQ(holder.computer, L"far-host");
  EXPECT_EQ(holder.process, L"77");
  // Made anew meanwhile by another taker: not removed, never moved.
  fs::remove(at("prr.lck.break"));
  write_bytes(at("prr.lck.break"), far_text(78));
  EXPECT_FALSE(break_lock(holder));
  EXPECT_EQ(read_bytes(at("prr.lck.break")), far_text(78));
  // Taken over by the user's word as judged: the dead lock goes with it.
  auto again = take_locks({at("prr.lck")}, std::chrono::milliseconds(0));
  ASSERT_FALSE(taken(again));
  EXPECT_TRUE(break_lock(std::get<LockHolder>(again)));
  EXPECT_TRUE(taken(take_locks({at("prr.lck")}, std::chrono::milliseconds(0))));
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_EQ(entry.path().filename().string().find("prr.lck"), std::string::npos) << entry.path();
}

TEST_F(LockFileTest, ALiveHolderIsWaitedForAndNamed) {
  {
    // The way before this one, keeping its kernel lock.
    LockHeldByAnotherProcess live(at("prr.lck"), "other-host 4242");
    ASSERT_TRUE(live.held());
    const auto begin = Clock::now();
    auto r = take_locks({at("prr.lck")}, std::chrono::milliseconds(100));
    EXPECT_GE(Clock::now() - begin, std::chrono::milliseconds(100));
    ASSERT_FALSE(taken(r));
    const auto& holder = std::get<LockHolder>(r);
    EXPECT_EQ(holder.who, L"other-host 4242");
    EXPECT_EQ(holder.computer, L"other-host");
    EXPECT_EQ(holder.process, L"4242");
    EXPECT_TRUE(holder.alive_known);
    EXPECT_EQ(holder.file, at("prr.lck"));
    // Once the holder has ended, the lock is this process's.
    live.let_go();
    EXPECT_TRUE(taken(take_locks({at("prr.lck")}, std::chrono::milliseconds(100))));
  }
  // This version, in a process of its own.
  LockTaker live(LOCK_TAKER_EXE, "", at("prr.lck"));
  ASSERT_TRUE(live.held()) << live.answer();
  // Readable by all, writable by its holder alone.
  const auto mode = fs::status(at("prr.lck")).permissions();
  EXPECT_EQ(mode & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  auto r = take_locks({at("prr.lck")}, std::chrono::milliseconds(50));
  ASSERT_FALSE(taken(r));
  const auto& holder = std::get<LockHolder>(r);
  EXPECT_TRUE(holder.alive_known);
  EXPECT_EQ(to_utf8(holder.computer), host());
  EXPECT_EQ(holder.process, std::to_wstring(live.pid()));
  live.let_go();
  EXPECT_FALSE(fs::exists(at("prr.lck")));
}

TEST_F(LockFileTest, SeveralLocksAreTakenAllOrNoneAndAgainByTheirHolder) {
  LockHeldByAnotherProcess live(at("b.lck"));
  ASSERT_TRUE(live.held());
  // The first is taken, the second stays busy: the first is let go again.
  EXPECT_FALSE(taken(take_locks({at("a.lck"), at("b.lck")}, std::chrono::milliseconds(20))));
  EXPECT_TRUE(locks_held().empty());
  EXPECT_FALSE(fs::exists(at("a.lck")));
  live.let_go();
  {
    auto outer = take_locks({at("a.lck"), at("b.lck")}, std::chrono::milliseconds(20));
    ASSERT_TRUE(taken(outer));
    const std::string mine = read_bytes(at("a.lck"));
    // Held already: taken again at once, and the file stays at its release.
    EXPECT_TRUE(taken(take_locks({at("a.lck")}, std::chrono::milliseconds(0))));
    EXPECT_EQ(read_bytes(at("a.lck")), mine);
    EXPECT_EQ(locks_held().size(), 2u);
  }
  EXPECT_TRUE(locks_held().empty());
  EXPECT_FALSE(fs::exists(at("a.lck")));
}

TEST_F(LockFileTest, ALockFileReplacedByAnotherHoldersIsNotRemoved) {
  {
    auto held = take_locks({at("prr.lck")}, std::chrono::milliseconds(0));
    ASSERT_TRUE(taken(held));
    // Deleted by hand while held, and made again by someone else.
    fs::remove(at("prr.lck"));
    write_bytes(at("prr.lck"), "someone else\r\n");
  }
  EXPECT_EQ(read_bytes(at("prr.lck")), "someone else\r\n");
}

TEST_F(LockFileTest, TemporariesOfTakersThatCrashedAreRemovedByTheNextHolder) {
  const std::string old_one = ".tidy.lck.0123456789abcdef", old_break = ".tidy.lck.break.fedcba9876543210",
                    young = ".tidy.lck.00112233445566ff", other = ".tidy.lck.keep";
  for (const auto& name : {old_one, old_break, young, other}) write_bytes(at(name), "x");
  for (const auto& name : {old_one, old_break, other})
    fs::last_write_time(at(name), fs::last_write_time(at(name)) - std::chrono::minutes(1));
  ASSERT_TRUE(taken(take_locks({at("tidy.lck")}, std::chrono::milliseconds(0))));
  EXPECT_FALSE(fs::exists(at(old_one)));
  EXPECT_FALSE(fs::exists(at(old_break)));
  // One that may still be a taker's, and a file that is none, stay.
  EXPECT_TRUE(fs::exists(at(young)));
  EXPECT_TRUE(fs::exists(at(other)));
}

TEST_F(LockFileTest, AnyRefusalOfTheKernelLockLeavesTheFileToHoldIt) {
  // Where the kernel refuses to lock (an NFS client without a file open for
  // writing says EBADF), the file alone holds the lock: it excludes another
  // program, and a dead holder is still known dead by its process.
  for (const int refusal : {EBADF, ENOLCK, EINVAL, EOPNOTSUPP}) {
    SCOPED_TRACE(refusal);
    kernel_lock_refusal_for_tests = refusal;
    {
      auto held = take_locks({at("prr.lck")}, std::chrono::milliseconds(0));
      ASSERT_TRUE(taken(held));
      int rc = -1;
      EXPECT_EQ(lock_taker("", "hold '" + at("prr.lck").string() + "' 0 < /dev/null", &rc).rfind("busy 1 ", 0), 0u);
      EXPECT_EQ(rc, 2);
    }
    EXPECT_FALSE(fs::exists(at("prr.lck")));
    lock_taker("", "crash '" + at("prr.lck").string() + "'");
    ASSERT_TRUE(fs::exists(at("prr.lck")));
    EXPECT_TRUE(taken(take_locks({at("prr.lck")}, std::chrono::milliseconds(0))));
    // The run's own lock is held all the same, and refuses a second run.
    auto run = take_lock_for_run(at("dorv.lck"));
    ASSERT_TRUE(taken(run));
    EXPECT_EQ(lock_taker("", "hold '" + at("dorv.lck").string() + "' 0 < /dev/null").rfind("busy 1 ", 0), 0u);
  }
  EXPECT_FALSE(fs::exists(at("dorv.lck")));
}

TEST_F(LockFileTest, ARunsOwnLockRefusesASecondRunWhateverItsFileClaims) {
  {
    LockHeldByAnotherProcess other_run(at("dorv.lck"), "host 99");
    ASSERT_TRUE(other_run.held());
    auto refused = take_lock_for_run(at("dorv.lck"));
    ASSERT_FALSE(taken(refused));
    EXPECT_EQ(std::get<LockHolder>(refused).who, L"host 99");
    EXPECT_TRUE(std::get<LockHolder>(refused).alive_known);
    other_run.let_go();
    auto mine = take_lock_for_run(at("dorv.lck"));
    EXPECT_TRUE(taken(mine));
    EXPECT_TRUE(locks_held().empty());
  }
  // A file that claims the file-only way, of a process of this computer
  // that runs: what it claims switches nothing off, and its holder lives.
  LockHeldByAnotherProcess sleeper(at("sleeper.lck"), "");
  write_bytes(at("dorv.lck"), host() + " " + std::to_string(sleeper.pid()) + "\r\n0123\r\nfile\r\n");
  auto refused = take_lock_for_run(at("dorv.lck"));
  ASSERT_FALSE(taken(refused));
  EXPECT_TRUE(std::get<LockHolder>(refused).alive_known);
  EXPECT_EQ(std::get<LockHolder>(refused).process, std::to_wstring(sleeper.pid()));
}

TEST_F(LockFileTest, SomethingElseAtALocksNameIsToldByNameAndNeverWaitedOn) {
  ASSERT_EQ(::mkfifo(at("fifo.lck").c_str(), 0666), 0);
  fs::create_directories(at("folder.lck"));
  const struct {
    const char* name;
    int reason;
  } cases[] = {{"fifo.lck", kIsPipe}, {"folder.lck", EISDIR}};
  for (const auto& c : cases) {
    for (const bool for_run : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (for_run ? " for the run" : ""));
      // In a child, so that a wait on it fails the test instead of hanging it.
      const pid_t child = ::fork();
      if (child == 0) {
        try {
          if (for_run)
            take_lock_for_run(at(c.name));
          else
            take_locks({at(c.name)}, std::chrono::seconds(5));
        } catch (const FileError& e) {
          ::_exit(e.path() == at(c.name) && e.error_number() == c.reason ? 0 : 3);
        }
        ::_exit(4);
      }
      int status = -1;
      const auto until = Clock::now() + std::chrono::seconds(10);
      while (::waitpid(child, &status, WNOHANG) == 0 && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (Clock::now() >= until) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        ADD_FAILURE() << "the taker waited on it";
        continue;
      }
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
  }
  EXPECT_EQ(FileError(at("fifo.lck"), FileError::Step::Create, kIsPipe).message(),
            L"Не удалось создать файл «" + from_utf8(at("fifo.lck").string()) +
                L"»: на этом месте находится именованный канал, а не файл.");
}

TEST_F(LockFileTest, ALockLeftByACrashUnderAStrictUmaskIsTakenOverByAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user can be had only by root";
  if (std::system("command -v setpriv > /dev/null 2>&1") != 0) GTEST_SKIP() << "setpriv is not installed";
  fs::permissions(dir_, fs::perms::all);
  int rc = -1;
  lock_taker("umask 077; ", "crash '" + at("prr.lck").string() + "'", &rc);
  ASSERT_EQ(rc, 0);
  ASSERT_TRUE(fs::exists(at("prr.lck")));
  const std::string taker = lock_taker("setpriv --reuid=65534 --regid=65534 --clear-groups ",
                                       "hold '" + at("prr.lck").string() + "' 1000 < /dev/null", &rc);
  EXPECT_EQ(taker, "taken\n");
  EXPECT_EQ(rc, 0);
  EXPECT_FALSE(fs::exists(at("prr.lck")));
  // Left by the way before this one, whose file kept its maker's umask:
  // one that may be read is opened for reading only, judged, and taken
  // over; one that may not be read is waited for, its holder unknown.
  const auto as_another_user = [&] {
    return lock_taker("setpriv --reuid=65534 --regid=65534 --clear-groups ",
                      "hold '" + at("prr.lck").string() + "' 100 < /dev/null");
  };
  write_bytes(at("prr.lck"), "host 1\r\n0123\r\nkernel\r\n");
  fs::permissions(at("prr.lck"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                     fs::perms::others_read);
  EXPECT_EQ(as_another_user(), "taken\n");
  write_bytes(at("prr.lck"), "host 1\r\n0123\r\nkernel\r\n");
  fs::permissions(at("prr.lck"), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(as_another_user(), "busy 0 \n");
}

TEST_F(LockFileTest, ABusyLockAlwaysNamesItsHolder) {
  // One program takes and releases the lock as fast as it can; another
  // tries it meanwhile, finding it busy time after time, each time named.
  write_bytes(at("counter"), "000000000000");
  auto counting = std::async(std::launch::async, [&] {
    return lock_taker("", "count '" + at("prr.lck").string() + "' '" + at("counter").string() + "' 3000");
  });
  const std::string probed = lock_taker("", "probe '" + at("prr.lck").string() + "' 3000");
  EXPECT_EQ(counting.get(), "");
  EXPECT_EQ(read_bytes(at("counter")), "000000003000");
  long busy = 0, unnamed = -1;
  ASSERT_EQ(std::sscanf(probed.c_str(), "busy %ld unnamed %ld", &busy, &unnamed), 2) << probed;
  RecordProperty("busy", static_cast<int>(busy));
  RecordProperty("unnamed", static_cast<int>(unnamed));
  EXPECT_GT(busy, 0) << probed;
  EXPECT_EQ(unnamed, 0) << probed;
}

// Two views of one folder, as two clients of a share that keep their kernel
// locks to themselves.
class TwoViewsTest : public LockFileTest {
 protected:
  void SetUp() override {
    LockFileTest::SetUp();
    views_ = std::make_unique<dorv::testing::TwoViews>(dir_ / "views");
    if (!views_->ready()) GTEST_SKIP() << "no FUSE views: " << views_->why_not();
  }
  void TearDown() override {
    views_.reset();
    LockFileTest::TearDown();
  }
  std::unique_ptr<dorv::testing::TwoViews> views_;
};

TEST_F(TwoViewsTest, ALockTakenThroughOneViewExcludesTheOther) {
  const fs::path first = views_->first() / "prr.lck", second = views_->second() / "prr.lck";
  {
    // A program of this computer.
    LockTaker live(LOCK_TAKER_EXE, "", first);
    ASSERT_TRUE(live.held()) << live.answer();
    auto r = take_locks({second}, std::chrono::milliseconds(200));
    ASSERT_FALSE(taken(r));
    EXPECT_TRUE(std::get<LockHolder>(r).alive_known);
    EXPECT_EQ(std::get<LockHolder>(r).process, std::to_wstring(live.pid()));
  }
  EXPECT_FALSE(fs::exists(views_->folder() / "prr.lck"));
  {
    // A program of another computer: nobody can tell from here whether it
    // lives, and it is waited for.
    dorv::testing::AnotherComputer far(dir_ / "far");
    if (far.prefix().empty()) GTEST_SKIP() << far.why_not();
    LockTaker live(LOCK_TAKER_EXE, far.prefix(), first);
    ASSERT_TRUE(live.held()) << live.answer();
    auto r = take_locks({second}, std::chrono::milliseconds(200));
    ASSERT_FALSE(taken(r));
    EXPECT_FALSE(std::get<LockHolder>(r).alive_known);
    EXPECT_EQ(std::get<LockHolder>(r).computer, L"far-station");
    EXPECT_EQ(std::get<LockHolder>(r).process, std::to_wstring(live.pid()));
    // Its own next start, the same computer, takes it over once it crashed.
    live.crash();
    EXPECT_EQ(lock_taker(far.prefix(), "hold '" + second.string() + "' 0 < /dev/null"), "taken\n");
  }
  // A live holder of the way before this one, whose flock does not reach the
  // other view: not taken over.
  LockHeldByAnotherProcess previous(views_->first() / "dorv.lck", "old-station 55");
  ASSERT_TRUE(previous.held());
  auto r = take_locks({views_->second() / "dorv.lck"}, std::chrono::milliseconds(50));
  ASSERT_FALSE(taken(r));
  EXPECT_FALSE(std::get<LockHolder>(r).alive_known);
}

TEST_F(TwoViewsTest, TakersThroughTwoViewsLoseNoIncrement) {
  constexpr int kTakings = 500;
  write_bytes(views_->folder() / "counter", "000000000000");
  const auto count = [&](const fs::path& view) {
    return lock_taker("", "count '" + (view / "prr.lck").string() + "' '" + (view / "counter").string() + "' " +
                              std::to_string(kTakings));
  };
  auto one = std::async(std::launch::async, count, views_->first());
  auto two = std::async(std::launch::async, count, views_->second());
  EXPECT_EQ(one.get() + two.get(), "");
  const long counted = std::atol(read_bytes(views_->folder() / "counter").c_str());
  RecordProperty("increments_lost", static_cast<int>(2 * kTakings - counted));
  EXPECT_EQ(counted, 2 * kTakings);
  EXPECT_FALSE(fs::exists(views_->folder() / "prr.lck"));
}

TEST_F(TwoViewsTest, AClonesLockIsNeverTakenForThisComputersOwnFromBeforeARestart) {
  // A computer made from the same image (this machine identity, a boot of
  // its own) holds the program folder's lock through its view, taken before
  // this computer booted; its kernel locks do not reach this view.
  const std::string text = current_text([](ProcessIdentity& h) { h.host = "twin", h.boot = kAnotherBoot; }, 1);
  write_bytes(views_->first() / "dorv.lck", text);
  auto r = take_lock_for_run(views_->second() / "dorv.lck");
  ASSERT_FALSE(taken(r));
  EXPECT_FALSE(std::get<LockHolder>(r).alive_known);
  EXPECT_EQ(read_bytes(views_->folder() / "dorv.lck"), text);
}

TEST_F(TwoViewsTest, AHolderInAProcessNamespaceOfItsOwnIsNeverTakenForDeadWhereItsLocksCannotReach) {
  const std::string in_its_own = "unshare -p -f --mount-proc --kill-child ";
  if (std::system((in_its_own + "true > /dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "no process namespace may be made here";
  const fs::path on_folder = views_->folder() / "prr.lck";
  {
    // A container that reaches the folder through a view.
    LockTaker live(LOCK_TAKER_EXE, in_its_own, views_->first() / "prr.lck");
    ASSERT_TRUE(live.held()) << live.answer();
    auto r = take_locks({on_folder}, std::chrono::milliseconds(100));
    ASSERT_FALSE(taken(r));
    EXPECT_FALSE(std::get<LockHolder>(r).alive_known);
  }
  ASSERT_FALSE(fs::exists(on_folder));
  // One that used the folder itself, whose kernel locks would be seen here:
  // once it crashed, dead.
  int rc = -1;
  lock_taker(in_its_own, "crash '" + on_folder.string() + "'", &rc);
  ASSERT_EQ(rc, 0);
  ASSERT_TRUE(fs::exists(on_folder));
  EXPECT_TRUE(taken(take_locks({on_folder}, std::chrono::milliseconds(0))));
}

}  // namespace
