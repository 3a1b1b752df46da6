// The start's copy between the mirror and perform: which way, all or none,
// and what it leaves out.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "storage/line_file.h"
#include "storage/mirror_copy.h"
#include "storage/save_journal.h"
#include "tests/support/failing_flush.h"
#include "text/codepage.h"

namespace fs = std::filesystem;
using namespace dorv;


namespace {

// Fixture giving each test a fresh tree: a program folder that is also the register's folder, and
// a computer folder holding the mirror. Neither Perform folder is made here, so each test chooses
// which side stands.
class StartCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep concurrent runs and separate tests from sharing, and
    // so deleting, one another's tree.
    root_ = fs::temp_directory_path() / ("dorv_start_copy_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears whatever a crashed earlier run of the same test left at this path.
    fs::remove_all(root_);
    places_.program_folder = root_ / "prog";
    places_.register_folder = places_.program_folder;
    // As the program finds it, whatever its spelling on the disk.
    places_.program_perform = places_.register_perform = places_.program_folder / "Perform";
    places_.computer_folder = root_ / "users" / "VIRN-Dorv";
    places_.mirror = places_.computer_folder / "Perform";
    fs::create_directories(places_.program_folder);
    fs::create_directories(places_.computer_folder);
  }
  void TearDown() override {
    // Clears the injected flush failure so that a test ending early cannot make a later test's
    // copy fail.
    dorv::testing::folder_whose_flush_fails = 0;
    fs::remove_all(root_);
  }

  // Directory order is unspecified, so the names are sorted before any comparison. The iterator
  // throws if the folder does not exist.
  static std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path root_;
  StoragePlaces places_;
};

TEST_F(StartCopyTest, TheMissingFolderIsMadeWholeFromTheOtherAndNothingWhenBothOrNeitherStand) {
  struct Case {
    const char* what;
    bool perform, mirror, mirror_on;
    StartCopyWay way;
  };
  // Each row says which folders hold a file before the start, and which way is expected. "The
  // mirror off" clears the mirror path in a copy of places_, so a mirror folder that exists on
  // disk still brings no copy.
  const Case cases[] = {
      {"perform alone", true, false, true, StartCopyWay::PerformToMirror},
      {"the mirror alone", false, true, true, StartCopyWay::MirrorToPerform},
      {"both", true, true, true, StartCopyWay::None},
      {"neither", false, false, true, StartCopyWay::None},
      {"the mirror off", false, true, false, StartCopyWay::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both folders are removed on every round so that one case's copy cannot carry into the next.
    fs::remove_all(places_.program_perform);
    fs::remove_all(places_.mirror);
    if (c.perform) {
      fs::create_directories(places_.program_perform);
      write_bytes(places_.program_perform / "1in.prr", "one");
    }
    if (c.mirror) {
      fs::create_directories(places_.mirror);
      write_bytes(places_.mirror / "2in.prr", "two");
    }
    StoragePlaces places = places_;
    if (!c.mirror_on) places.mirror.clear();
    // The way is checked before the copy and again after it: once a copy is made both folders
    // stand, so the next start takes the None row.
    EXPECT_EQ(start_copy_way(places), c.way);
    const StartCopy copy = copy_at_start(places, {}, {"in.prr"});
    EXPECT_EQ(copy.way, c.way);
    if (c.way == StartCopyWay::PerformToMirror) {
      EXPECT_EQ(names(places_.mirror), std::vector<std::string>{"1in.prr"});
    }
    // perform is made spelled as the mirror spells its folder.
    if (c.way == StartCopyWay::MirrorToPerform) {
      EXPECT_EQ(copy.to, places_.program_folder / "Perform");
      EXPECT_EQ(names(copy.to), std::vector<std::string>{"2in.prr"});
    }
    EXPECT_EQ(start_copy_way(places), StartCopyWay::None);
  }
}

// Deleted calculation 5 carries the digest of the mirror's own 5in.prr, so 5in.prr, 5res.prr and
// 5.kms are all left out. The digest for 6 differs, so 6's files are copied. 56in.prr is
// calculation 56, not 5, and is copied too.
TEST_F(StartCopyTest, ACalculationDeletedWithTheInputTheMirrorHoldsIsLeftOutAndNamed) {
  fs::create_directories(places_.mirror);
  for (const char* name : {"5in.prr", "5res.prr", "5.kms", "6in.prr", "6res.prr", "56in.prr"})
    write_bytes(places_.mirror / name, std::string("content of ") + name);
  // 5 was deleted as the mirror holds it; 6 was deleted with another input
  // and stored anew since on another workstation: the mirror's 6 is live.
  const DeletedCalculations deleted = {{5, digest_of("content of 5in.prr")}, {6, digest_of("an older 6")}};
  const StartCopy copy = copy_at_start(places_, deleted, {"in.prr"});
  EXPECT_EQ(copy.way, StartCopyWay::MirrorToPerform);
  EXPECT_EQ(names(copy.to), (std::vector<std::string>{"56in.prr", "6in.prr", "6res.prr"}));
  EXPECT_EQ(copy.deleted_left_out, std::vector<long long>{5});
  // Leaving files out touches only the copy: the mirror still holds all six.
  EXPECT_EQ(names(places_.mirror).size(), 6u);
}

TEST_F(StartCopyTest, ACopyWhoseFolderCannotBeFlushedIsTakenBackAndMadeAgainNextTime) {
  fs::create_directories(places_.mirror);
  write_bytes(places_.mirror / "1in.prr", "one");
  // The program folder's inode is handed to the failing-flush hook, so the copy is written but
  // flushing that folder fails.
  struct stat st {};
  ASSERT_EQ(::stat(places_.program_folder.c_str(), &st), 0);
  dorv::testing::folder_whose_flush_fails = st.st_ino;
  try {
    copy_at_start(places_, {}, {"in.prr"});
    ADD_FAILURE() << "the copy was taken for made";
  } catch (const FileError& e) {
    EXPECT_EQ(e.message(), L"Не удалось записать файл «" + from_utf8((places_.program_folder / "Perform").string()) +
                               L"»: ошибка чтения или записи на диске.");
  }
  // Nothing half made stands: the next start copies again.
  EXPECT_TRUE(names(places_.program_folder).empty());
  EXPECT_EQ(start_copy_way(places_), StartCopyWay::MirrorToPerform);
  // With the hook cleared, the same call makes the whole copy, and it holds the mirror's bytes.
  dorv::testing::folder_whose_flush_fails = 0;
  EXPECT_EQ(copy_at_start(places_, {}, {"in.prr"}).way, StartCopyWay::MirrorToPerform);
  EXPECT_EQ(read_bytes(places_.program_folder / "Perform" / "1in.prr"), "one");
}

}  // namespace
