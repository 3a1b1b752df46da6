// A lock found at the start. Across a restart of this computer: the lock its
// crash left is taken over without a box, whatever another user of the
// computer holds on the file or leaves at the name of its record of boots;
// and nothing another user plants, or a computer copied from another one
// carries, makes a live lock of another computer this computer's own (each
// computer a namespace of its own with its boot, host name, machine identity
// and /var/tmp folder). A time past any that a count of nanoseconds holds is
// judged as any other.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "storage/lock_liveness.h"
#include "storage/process_status.h"
#include "tests/scenario/runner.h"
#include "tests/scenario/scenario.h"
#include "tests/support/lock_holder.h"

namespace {

using dorv::scenario_test::quick_folder;
using dorv::scenario_test::ScenarioFolder;
using dorv::testing::AnotherComputer;
namespace fs = std::filesystem;

const std::string kShow = "show Form1.ListView1\n";
// The user of the program, a colleague who uses it on the same computer,
// and another user of the computer.
constexpr int kUser = 1000, kColleague = 1001;
const char* const kStranger = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
constexpr const char* kEarlierBoot = "0a1b2c3d-4e5f-4a6b-8c7d-8e9f0a1b2c3d";
constexpr const char* kFarBoot = "0f0e0d0c-0b0a-4909-8807-060504030201";

std::string this_host() {
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  return host;
}

// The new network stored, the program stopped dead after step `stop` of the
// save: its lock and journal left as a crash leaves them.
std::string save_new_network_stopped(int stop) {
  return "click Form1.Command2\nclick Form5.Option2\nopenfile export/sklad.ko2\nclick Form5.Command1\n"
         "type Form4.Text3 Новый склад\nanswer Yes\nstop-after-save-step " +
         std::to_string(stop) + "\nclick Form4.Command3\n";
}

// A program folder with the example export, and computers that run the
// program on it, each with its /var/tmp in a folder beside it.
class FoundLock : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "another user and a boot of its own can be had only by root";
    if (std::system("command -v setpriv > /dev/null && command -v flock > /dev/null") != 0)
      GTEST_SKIP() << "setpriv or flock is not installed";
    machine_ = dorv::try_read_bytes("/etc/machine-id").value_or("");
    while (!machine_.empty() && machine_.back() == '\n') machine_.pop_back();
    if (machine_.size() != 32) GTEST_SKIP() << "this computer has no machine identity";
    fresh();
  }
  // A program folder of its own, and a /var/tmp of its own for each computer.
  void fresh() {
    folder_ = std::make_unique<ScenarioFolder>(false, quick_folder());
    ASSERT_TRUE(folder_->export_example());
    ASSERT_EQ(std::system(("chown -R " + std::to_string(kUser) + ":" + std::to_string(kUser) + " '" +
                           folder_->dir().string() + "'")
                              .c_str()),
              0);
    // As /var/tmp stands: every user may add to it, and keeps what he added.
    var_tmp_ = var_tmp("var-tmp");
  }
  fs::path var_tmp(const std::string& name) const {
    const fs::path at = folder_->beside(name);
    fs::create_directories(at);
    ::chmod(at.c_str(), 01777);
    return at;
  }
  // The prefix that runs a program as a computer in `boot`, this computer
  // unless told otherwise; empty where it cannot be made.
  std::string computer(const std::string& scratch, const std::string& boot, const fs::path& var_tmp,
                       const std::string& host = "", const std::string& machine = "") {
    AnotherComputer c(folder_->beside(scratch), host.empty() ? this_host() : host, boot,
                      machine.empty() ? machine_ : machine, var_tmp);
    return c.prefix();
  }
  // The same, the program run by `user`.
  std::string users_computer(const std::string& scratch, const std::string& boot, const fs::path& var_tmp,
                             int user = kUser) {
    const std::string prefix = computer(scratch, boot, var_tmp);
    const std::string id = std::to_string(user);
    return prefix.empty() ? prefix : prefix + "setpriv --reuid=" + id + " --regid=" + id + " --clear-groups ";
  }
  // Runs a shell command as another user of this computer.
  static int as_stranger(const std::string& command) {
    return std::system((std::string(kStranger) + "sh -c '" + command + "' > /dev/null 2>&1").c_str());
  }
  fs::path lock() const { return folder_->dir() / "prr.lck"; }
  // In a folder of its own: `first` done, the user's save cut by a crash in
  // an earlier boot, `then` done, and after the restart `starter` starts:
  // without a box, taking over the lock the crash left.
  void crash_and_restart(int starter, const std::function<void()>& first, const std::function<void()>& then) {
    fresh();
    const std::string before = users_computer("before", kEarlierBoot, var_tmp_);
    const std::string now = users_computer("now", dorv::boot_id(), var_tmp_, starter);
    if (before.empty() || now.empty()) GTEST_SKIP() << "no namespace with a boot of its own may be made here";
    first();
    folder_->run_through(before);
    const auto cut = folder_->run(save_new_network_stopped(6));
    ASSERT_EQ(cut.exit_code, dorv::scenario::kStoppedInSave) << cut.err;
    ASSERT_TRUE(fs::exists(lock()));
    then();
    folder_->run_through(now);
    const auto start = folder_->run(kShow);
    EXPECT_EQ(start.exit_code, 0) << start.err << start.out;
    EXPECT_EQ(start.out.find("MSGBOX"), std::string::npos) << start.out;
    EXPECT_FALSE(fs::exists(lock()));
  }

  std::string machine_;
  std::unique_ptr<ScenarioFolder> folder_;
  fs::path var_tmp_;
};

TEST_F(FoundLock, TheLockACrashLeftIsTakenOverAfterARestartWhateverKernelLockAnotherUserHolds) {
  // The user's save cut by a crash; after the restart the user starts
  // first, or a colleague who uses the same register.
  for (const int starter : {kUser, kColleague}) {
    SCOPED_TRACE(starter == kUser ? "the user starts" : "a colleague starts");
    std::optional<dorv::testing::RunningCommand> pinned;
    crash_and_restart(starter, [] {}, [&] {
      ASSERT_EQ(std::system(("chmod -R a+rwX '" + folder_->dir().string() + "'").c_str()), 0);
      // A user who may only read the lock file holds a shared flock on it.
      pinned.emplace(std::string(kStranger) + "flock --shared '" + lock().string() +
                     "' sh -c 'echo pinned; exec cat'");
      ASSERT_EQ(pinned->answer(), "pinned");
    });
  }
}

TEST_F(FoundLock, NothingAnotherUserLeavesAtTheRecordsNameKeepsTheLockACrashLeftAfterARestart) {
  // Whatever another user made at the names the record may take before
  // this computer's program first ran: a folder of his own, a file, a
  // FIFO, a link, or a folder that every user may add to, flooded with
  // boots of times to come.
  const std::string uid = std::to_string(kUser);
  const struct {
    const char* what;
    std::string made;
  } cases[] = {
      {"a folder of his own", "mkdir -m 755 dorv-boots dorv-boots-" + uid},
      {"a file", "touch dorv-boots dorv-boots-" + uid},
      {"a FIFO", "mkfifo dorv-boots dorv-boots-" + uid},
      {"a link", "mkdir -m 755 mine && ln -s mine dorv-boots && ln -s mine dorv-boots-" + uid},
      {"a flood of boots to come",
       "for f in dorv-boots dorv-boots-" + uid +
           "; do mkdir -m 1777 $f && for n in $(seq 100 199); do touch -d 2100-01-01 "
           "$f/00000000-0000-4000-8000-000000000$n; done; done"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    crash_and_restart(kUser, [&] { ASSERT_EQ(as_stranger("cd " + var_tmp_.string() + " && " + c.made), 0); }, [] {});
  }
}

TEST_F(FoundLock, NoPlantedOrCopiedRecordMakesAnotherComputersLockThisComputersOwn) {
  // Another computer holds the register's lock (its kernel locks do not
  // reach this one, as through a share) in a boot of its own; this
  // computer starts.
  const long long to_come = std::time(nullptr) + 86400;
  const std::string planted = "touch -d @" + std::to_string(to_come) + " ";
  const struct {
    const char* what;
    std::string host, machine;
    bool copied;  // this computer's /var/tmp copied from the holder's
  } cases[] = {
      {"another computer, its boot planted in the record by another user", "far-station",
       "feedfacefeedfacefeedfacefeedface", false},
      {"a clone with this host name and machine identity, its boot planted by another user", "", "", false},
      {"this computer's /var/tmp copied from the holder's while it held the lock", "far-station",
       "feedfacefeedfacefeedfacefeedface", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    const fs::path far_var_tmp = var_tmp("far-var-tmp");
    const std::string far = computer("far", kFarBoot, far_var_tmp, c.host, c.machine);
    const std::string now = users_computer("now", dorv::boot_id(), var_tmp_);
    if (far.empty() || now.empty()) GTEST_SKIP() << "no namespace with a boot of its own may be made here";
    // The register made by this computer's first start.
    folder_->run_through(now);
    ASSERT_EQ(folder_->run(kShow).exit_code, 0);
    // Another computer's lock, as a holder that still runs there leaves it.
    int rc = std::system((far + "'" + LOCK_TAKER_EXE + "' crash '" + lock().string() + "'").c_str());
    ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0);
    const std::string text = dorv::read_bytes(lock());
    if (c.copied) {
      fs::remove_all(var_tmp_);
      ASSERT_EQ(std::system(("cp -a '" + far_var_tmp.string() + "' '" + var_tmp_.string() + "'").c_str()), 0);
    } else {
      // Wherever another user may write.
      const std::string boot = std::string(kFarBoot);
      ASSERT_EQ(as_stranger("cd " + var_tmp_.string() + " && mkdir -p dorv-boots dorv-boots-65534 && " + planted +
                            "dorv-boots/" + boot + " && " + planted + "dorv-boots-65534/" + boot),
                0);
    }
    // The start waits for it, and asks, naming its holder, whose life
    // nobody can tell from here; given up, the lock stays.
    const auto start = folder_->run("answer Cancel\n" + kShow);
    EXPECT_EQ(start.exit_code, 0) << start.err << start.out;
    EXPECT_NE(start.out.find("занимает программа ВИРН-Дорв на компьютере «" + (c.host.empty() ? this_host() : c.host) +
                             "»"),
              std::string::npos)
        << start.out;
    EXPECT_NE(start.out.find("Снять блокировку?"), std::string::npos) << start.out;
    EXPECT_EQ(dorv::try_read_bytes(lock()).value_or("<removed>"), text);
  }
}

TEST(FoundLockTime, ATimePastAnyThatNanosecondsHoldIsJudgedAsAnyOther) {
  // Left by a program of this computer that is gone: a text that says it
  // was taken in the year 2286, or a file without its text, touched to 2300
  // (ext4 and tmpfs keep such a time); beside it, a taker's temporary file
  // of 2300. Taken over at the start, without a box, and the temporary,
  // no taker's, removed.
  dorv::ProcessIdentity gone = dorv::this_process();
  gone.pid = dorv::testing::ended_process();
  const struct {
    const char* what;
    std::string text;
    bool touched;
  } cases[] = {
      {"since 10000000000", dorv::holder_text(gone, "0123456789abcdef0123456789abcdef", 10000000000LL), false},
      {"no text, touched to 2300", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScenarioFolder folder(false, quick_folder());
    const fs::path lock = folder.dir() / "prr.lck", temporary = folder.dir() / ".prr.lck.0123456789abcdef";
    dorv::write_bytes(lock, c.text);
    dorv::write_bytes(temporary, "");
    const std::string touch = "touch -d 2300-01-01 '" + temporary.string() + "'" +
                              (c.touched ? " '" + lock.string() + "'" : std::string());
    ASSERT_EQ(std::system(touch.c_str()), 0);
    const auto start = folder.run(kShow);
    EXPECT_EQ(start.exit_code, 0) << start.err << start.out;
    EXPECT_EQ(start.out.find("MSGBOX"), std::string::npos) << start.out;
    EXPECT_FALSE(fs::exists(lock));
    EXPECT_FALSE(fs::exists(temporary));
  }
}

}  // namespace
