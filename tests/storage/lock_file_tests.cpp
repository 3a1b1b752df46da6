// Lock files that die with their holder: taken over at once from a holder
// that is gone, waited for while a live one holds them, released only while
// still the holder's own, taken all or none; and, where the kernel cannot
// lock, the file alone as the lock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <variant>

#include "storage/line_file.h"
#include "storage/lock_file.h"
#include "tests/support/lock_holder.h"

namespace fs = std::filesystem;
using namespace dorv;

namespace {

class LockFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("dorv_lock_file_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    kernel_locks_refused_for_tests = false;
    fs::remove_all(dir_);
  }
  fs::path at(const std::string& name) const { return dir_ / name; }
  static bool taken(const std::variant<HeldLocks, LockHolder>& r) { return std::holds_alternative<HeldLocks>(r); }

  fs::path dir_;
};

TEST_F(LockFileTest, ALockLeftByAHolderThatIsGoneIsTakenAtOnce) {
  // As a crash leaves it: the holder's text, nobody holding the file.
  for (const char* left : {"host 1\r\n0123\r\nkernel\r\n", "host 1\r\n0123\r\n", ""}) {
    SCOPED_TRACE(left);
    write_bytes(at("prr.lck"), left);
    const auto begin = std::chrono::steady_clock::now();
    auto r = take_locks({at("prr.lck")}, std::chrono::seconds(10));
    EXPECT_TRUE(taken(r));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1));
    EXPECT_NE(read_bytes(at("prr.lck")).find(" " + std::to_string(::getpid()) + "\r\n"), std::string::npos);
    EXPECT_EQ(locks_held().size(), 1u);
  }
  EXPECT_TRUE(locks_held().empty());
  EXPECT_FALSE(fs::exists(at("prr.lck")));
}

TEST_F(LockFileTest, ALiveHolderIsWaitedForAndNamed) {
  dorv::testing::LockHeldByAnotherProcess live(at("prr.lck"), "other-host 4242");
  ASSERT_TRUE(live.held());
  const auto begin = std::chrono::steady_clock::now();
  auto r = take_locks({at("prr.lck")}, std::chrono::milliseconds(100));
  EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(100));
  ASSERT_FALSE(taken(r));
  const auto& holder = std::get<LockHolder>(r);
  EXPECT_EQ(holder.who, L"other-host 4242");
  EXPECT_TRUE(holder.alive_known);
  EXPECT_EQ(holder.file, at("prr.lck"));
  // Once the holder has ended, the lock is this process's.
  live.let_go();
  EXPECT_TRUE(taken(take_locks({at("prr.lck")}, std::chrono::milliseconds(100))));
}

TEST_F(LockFileTest, SeveralLocksAreTakenAllOrNoneAndAgainByTheirHolder) {
  dorv::testing::LockHeldByAnotherProcess live(at("b.lck"));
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

TEST_F(LockFileTest, WhereTheKernelCannotLockTheFileIsTheLockAndSaysSo) {
  kernel_locks_refused_for_tests = true;
  {
    auto held = take_locks({at("prr.lck")}, std::chrono::milliseconds(0));
    ASSERT_TRUE(taken(held));
    EXPECT_NE(read_bytes(at("prr.lck")).find("\r\nfile\r\n"), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(at("prr.lck")));
  // A file left by such a holder: nobody can tell whether it lives.
  write_bytes(at("prr.lck"), "far-host 77\r\n0123\r\nfile\r\n");
  auto r = take_locks({at("prr.lck")}, std::chrono::milliseconds(10));
  ASSERT_FALSE(taken(r));
  EXPECT_FALSE(std::get<LockHolder>(r).alive_known);
  EXPECT_EQ(std::get<LockHolder>(r).who, L"far-host 77");
  // Nor does one who can lock take it over while it stands.
  kernel_locks_refused_for_tests = false;
  EXPECT_FALSE(taken(take_locks({at("prr.lck")}, std::chrono::milliseconds(10))));
  // A run's own lock is not taken there, and the run goes on.
  kernel_locks_refused_for_tests = true;
  EXPECT_TRUE(taken(take_lock_for_run(at("run.lck"))));
  EXPECT_FALSE(fs::exists(at("run.lck")));
}

TEST_F(LockFileTest, ARunsOwnLockRefusesASecondRunAndCountsAmongNoLocksHeld) {
  dorv::testing::LockHeldByAnotherProcess other_run(at("dorv.lck"), "host 99");
  ASSERT_TRUE(other_run.held());
  auto refused = take_lock_for_run(at("dorv.lck"));
  ASSERT_FALSE(taken(refused));
  EXPECT_EQ(std::get<LockHolder>(refused).who, L"host 99");
  other_run.let_go();
  auto mine = take_lock_for_run(at("dorv.lck"));
  EXPECT_TRUE(taken(mine));
  EXPECT_TRUE(locks_held().empty());
}

}  // namespace
