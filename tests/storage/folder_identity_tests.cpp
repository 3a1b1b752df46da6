// A folder's identifier: its own where it was made, never a copy's, and
// back after a loss.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "storage/bounded_read.h"
#include "storage/folder_identity.h"
#include "storage/line_file.h"
#include "storage/lock_liveness.h"
#include "storage/machine_identity.h"

namespace fs = std::filesystem;
using namespace dorv;

namespace {

// Each test works in a folder of its own under the system's temporary folder, named by process
// number and test name, so tests never see each other's identity files; the folder judged is
// "perform" inside it.
class FolderIdentity : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("dorv_identity_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Anything left at that name by an earlier run that was killed is removed first, so no old
    // identity file is found.
    fs::remove_all(dir_);
    fs::create_directories(folder());
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path folder() const { return dir_ / "perform"; }
  static std::string id_file(const fs::path& f) { return try_read_bytes(f / kFolderIdFile).value_or("<none>"); }
  static std::string record(const fs::path& f) { return try_read_bytes(f / kFolderRecordFile).value_or("<none>"); }
  // The record's second field is compared with this number, which ties a record to the very folder
  // that holds it.
  static std::string inode(const fs::path& f) {
    struct stat st {};
    ::stat(f.c_str(), &st);
    return std::to_string(st.st_ino);
  }

  fs::path dir_;
};

TEST_F(FolderIdentity, AnIdentifierIsMadeOnceWithTheRecordOfTheFolderItWasMadeIn) {
  // Asking for an existing identifier only reads: nothing has been made yet.
  EXPECT_EQ(existing_folder_id(folder()), "");
  const std::string id = folder_id(folder());
  ASSERT_EQ(id.size(), 32u);
  EXPECT_EQ(id_file(folder()), id + "\n");  // as every version reads it
  // For example, a folder with inode 1234 has the record "<id> 1234\n"; a copy gets another inode,
  // and so it no longer matches.
  EXPECT_EQ(record(folder()), id + " " + inode(folder()) + "\n");
  EXPECT_EQ(folder_id(folder()), id);
  EXPECT_EQ(existing_folder_id(folder()), id);
  // Moved within its file system: still the same folder.
  fs::rename(folder(), dir_ / "moved");
  EXPECT_EQ(existing_folder_id(dir_ / "moved"), id);
  EXPECT_EQ(folder_id(dir_ / "moved"), id);
}

TEST_F(FolderIdentity, ACopyHoldsNoIdentifierOfItsOwnUntilItIsGivenAFreshOne) {
  const std::string id = folder_id(folder());
  const fs::path copy = dir_ / "copy";
  // The copy holds both files byte for byte, but its inode differs from the one its record names.
  fs::copy(folder(), copy, fs::copy_options::recursive);
  ASSERT_EQ(id_file(copy), id + "\n");
  EXPECT_EQ(existing_folder_id(copy), "");
  const std::string fresh = folder_id(copy);
  ASSERT_EQ(fresh.size(), 32u);
  EXPECT_NE(fresh, id);
  EXPECT_EQ(record(copy), fresh + " " + inode(copy) + "\n");
  EXPECT_EQ(existing_folder_id(copy), fresh);
  EXPECT_EQ(existing_folder_id(folder()), id);
  // A copy whose new identifier was written but not its record, when a
  // crash cut it short, is a copy still.
  const fs::path second = dir_ / "second";
  fs::copy(folder(), second, fs::copy_options::recursive);
  // The identifier now differs from the record's, and the record still names the original's inode,
  // so the copy is still judged a copy.
  write_bytes(second / kFolderIdFile, std::string(32, 'e') + "\n");
  EXPECT_EQ(existing_folder_id(second), "");
}

TEST_F(FolderIdentity, ALostIdentifierIsTakenBackAndAnEarlierVersionsIsAdopted) {
  const std::string id = folder_id(folder());
  const std::string other(32, 'b');
  // In each case, the identifier is the same before and after folder_id, and both files come out
  // rewritten in their full form.
  struct Case {
    const char* what;
    std::string id_file, record;  // "" : no such file
    std::string own;              // what the folder is known by, before and after folder_id
  };
  // This is the record's tail for this folder: a blank, its inode and a line end.
  const std::string here = " " + inode(folder()) + "\n";
  const Case cases[] = {
      {"the identifier lost, its record kept", "", id + here, id},
      {"an earlier version's identifier, no record", other + "\n", "", other},
      {"an earlier version's made anew after a loss", other + "\n", id + here, other},
      {"a record that is no record", other + "\n", "made somewhere\n", other},
      {"a record made where inode numbers tell nothing", id + "\n", id + " -\n", id},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both files are removed at the start of each round, so no case sees files left by the case
    // before it.
    fs::remove(folder() / kFolderIdFile);
    fs::remove(folder() / kFolderRecordFile);
    if (!c.id_file.empty()) write_bytes(folder() / kFolderIdFile, c.id_file);
    if (!c.record.empty()) write_bytes(folder() / kFolderRecordFile, c.record);
    EXPECT_EQ(existing_folder_id(folder()), c.own);
    EXPECT_EQ(folder_id(folder()), c.own);
    EXPECT_EQ(id_file(folder()), c.own + "\n");
    EXPECT_EQ(record(folder()), c.own + here);
  }
  // Both lost: a new one.
  fs::remove(folder() / kFolderIdFile);
  fs::remove(folder() / kFolderRecordFile);
  EXPECT_EQ(existing_folder_id(folder()), "");
  const std::string made = folder_id(folder());
  EXPECT_EQ(made.size(), 32u);
  // A fresh identifier never repeats the one that was lost.
  EXPECT_NE(made, id);
}

TEST_F(FolderIdentity, AComputersIdentifierMadeAgainForItsFolderIsTheOneItLost) {
  // The system's identity is 32 characters and a line end, 33 bytes in all; without it there is
  // nothing to make the identifier from.
  if (try_read_bytes("/etc/machine-id").value_or("").size() != 33)
    GTEST_SKIP() << "this machine has no identity to make a computer's identifier from";
  const fs::path computer = dir_ / "VIRN-Dorv";
  fs::create_directories(computer);
  const std::string id = computer_id(computer);
  ASSERT_EQ(id.size(), 32u);
  fs::remove(computer / kFolderIdFile);
  fs::remove(computer / kFolderRecordFile);
  // With both files gone, computer_id gives back the same value, so the identifier does not rest
  // on the files alone.
  EXPECT_EQ(computer_id(computer), id);
  // A copy of it (a cloned computer's) is another computer.
  const fs::path clone = dir_ / "clone";
  fs::copy(computer, clone, fs::copy_options::recursive);
  EXPECT_EQ(existing_folder_id(clone), "");
  const std::string cloned = computer_id(clone);
  EXPECT_EQ(cloned.size(), 32u);
  EXPECT_NE(cloned, id);
}

TEST(MachineIdentity, IsADigestThatKeepsTheSystemsIdentityToTheComputer) {
  // The digest itself, on the standard's own examples and over more than one block.
  std::string long_text;
  // 768 bytes, the values 0 to 255 three times over, which is long enough to span several blocks.
  for (int k = 0; k < 3 * 256; ++k) long_text += static_cast<char>(k % 256);
  EXPECT_EQ(digest_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(digest_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(digest_hex(long_text), "f3a25aa93aa2fbba28d79260535bbd6a5eb0fc1c24a8b0f04e12b484c1dfe363");
  std::string system = try_read_bytes("/etc/machine-id").value_or("");
  if (system.size() != 33) GTEST_SKIP() << "this machine has no identity";
  // This drops the line end, leaving the bare 32 characters to look for.
  system.pop_back();
  // What a lock file on a shared folder says of its holder's computer.
  const std::string written = machine_identity();
  EXPECT_EQ(written.size(), 32u);
  // The identity that is written has the same length as the system's but is not the system's, and
  // a holder's text never contains the system's.
  EXPECT_NE(written, system);
  EXPECT_EQ(holder_text(this_process(), "token", 1).find(system), std::string::npos);
}

TEST_F(FolderIdentity, ItsFilesAreReadableByEveryUserWhateverTheUmaskAndLeftoversGo) {
  // Under umask 077 a newly made file would be readable by its owner alone; the umask is put back
  // at once so no other test runs under it.
  const mode_t old = ::umask(077);
  folder_id(folder());
  ::umask(old);
  for (const auto name : {kFolderIdFile, kFolderRecordFile})
    EXPECT_EQ(fs::status(folder() / name).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  // What a writing killed before its end left; and files that are no such.
  for (const char* name : {".dorv-folder.id.tmp123", ".dorv-folder.made.tmp9", ".dorv-folder.id.tmp", "folder.id.tmp1"})
    write_bytes(folder() / name, "x");
  // Only a leftover's prefix followed by at least one more character counts, so just the first two
  // names go.
  EXPECT_EQ(remove_identity_leftovers(folder()), 2);
  EXPECT_FALSE(fs::exists(folder() / ".dorv-folder.id.tmp123"));
  EXPECT_FALSE(fs::exists(folder() / ".dorv-folder.made.tmp9"));
  EXPECT_TRUE(fs::exists(folder() / ".dorv-folder.id.tmp"));
  EXPECT_TRUE(fs::exists(folder() / "folder.id.tmp1"));
  // The identity files themselves are untouched by the clean-up.
  EXPECT_EQ(existing_folder_id(folder()).size(), 32u);
}

}  // namespace
