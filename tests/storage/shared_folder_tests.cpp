// A folder the program makes where several users work: as open as the folder
// it lies in, whatever the umask, but never sticky; and one an earlier
// version made under its owner's umask, opened as wide, never narrowed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "storage/shared_folder.h"

namespace fs = std::filesystem;

namespace {

mode_t bits_of(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class SharedFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("dorv_shared_folder_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    umask_ = ::umask(077);
  }
  void TearDown() override {
    ::umask(umask_);
    fs::remove_all(dir_);
  }
  // A parent folder of these bits, made afresh.
  fs::path parent(mode_t bits) {
    const fs::path p = dir_ / ("parent" + std::to_string(++count_));
    fs::create_directory(p);
    EXPECT_EQ(::chmod(p.c_str(), bits), 0);
    return p;
  }

  fs::path dir_;
  mode_t umask_ = 022;
  int count_ = 0;
};

TEST_F(SharedFolder, AFolderMadeTakesTheBitsOfItsParentButTheStickyBit) {
  struct Case {
    mode_t parent, made;
  };
  for (const Case c : {Case{01777, 0777}, Case{02770, 02770}, Case{0750, 0750}}) {
    SCOPED_TRACE(c.parent);
    const fs::path folder = parent(c.parent) / "perform";
    ASSERT_EQ(dorv::make_shared_folder(folder), 0);
    EXPECT_EQ(bits_of(folder), c.made);
    EXPECT_EQ(dorv::make_shared_folder(folder), EEXIST);
  }
}

TEST_F(SharedFolder, OnlyWhatItsOwnersUmaskMadeIsWidenedAndNothingIsTakenAway) {
  struct Case {
    const char* what;
    mode_t umask, parent, folder, widened;
  };
  const Case cases[] = {
      {"made under 077 in a folder for all", 077, 01777, 0700, 0777},
      {"made under 022 in a folder for all", 022, 0777, 0755, 0777},
      {"made under 077 in a group's folder", 077, 02770, 02700, 02770},
      {"bits chosen since", 077, 01777, 0750, 0750},
      {"made under 022 in a folder for its group", 022, 0750, 0755, 0755},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::umask(c.umask);
    const fs::path folder = parent(c.parent) / "perform";
    fs::create_directory(folder);
    ASSERT_EQ(::chmod(folder.c_str(), c.folder), 0);
    dorv::widen_shared_folder(folder);
    EXPECT_EQ(bits_of(folder), c.widened);
  }
  // A link at the name is not followed.
  ::umask(077);
  const fs::path p = parent(01777), target = dir_ / "elsewhere";
  fs::create_directory(target);
  ASSERT_EQ(::chmod(target.c_str(), 0700), 0);
  fs::create_directory_symlink(target, p / "perform");
  dorv::widen_shared_folder(p / "perform");
  EXPECT_EQ(bits_of(target), 0700u);
}

}  // namespace
