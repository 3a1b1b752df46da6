// The safe save of kept files (and its unflushed form for working files): a
// save that fails for real leaves the old file as it was, no temporary file,
// and one Russian sentence naming the file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "storage/folder_identity.h"
#include "storage/line_file.h"
#include "storage/save_journal.h"
#include "storage/save_recovery.h"
#include "storage/save_set.h"
#include "tests/support/failing_flush.h"
#include "tests/support/failing_writes.h"
#include "tests/support/left_by_a_save.h"
#include "text/codepage.h"

namespace fs = std::filesystem;
using namespace dorv;


namespace {

// The unflushed save with its contents handed over in parts.
void replace_in_parts(const fs::path& path, std::string_view bytes) {
  replace_bytes_in_parts(path, [&](const ByteSink& put) {
    for (std::size_t i = 0; i < bytes.size(); i += 3000) put(bytes.substr(i, 3000));
  });
}

class SafeSave : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("dorv_save_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  // Saves over an existing file where every write fails with `error`.
  void expect_failed_save(int error, const std::wstring& reason, const std::vector<std::string>& left,
                          void (*save)(const fs::path&, std::string_view) = &write_bytes_atomic) {
    const fs::path target = dir_ / "prr.kat";
    try {
      save(target, std::string(10000, 'n'));
      ADD_FAILURE() << "the save did not fail";
    } catch (const FileError& e) {
      EXPECT_EQ(e.error_number(), error);
      EXPECT_EQ(e.message(), L"Не удалось записать файл «" + from_utf8(target.string()) + L"»: " + reason + L".");
      EXPECT_EQ(e.what(), to_utf8(e.message()));
    }
    EXPECT_EQ(try_read_bytes(target).value_or("<missing>"), "old");
    EXPECT_EQ(names(), left);
  }

  fs::path dir_;
};

TEST_F(SafeSave, AFileSizeLimitFailsTheSaveAndLosesNothing) {
  write_bytes(dir_ / "prr.kat", "old");
  dorv::testing::FileSizeLimit limit(4);
  expect_failed_save(EFBIG, L"файл слишком велик", {"prr.kat"});
  expect_failed_save(EFBIG, L"файл слишком велик", {"prr.kat"}, &replace_bytes);
  expect_failed_save(EFBIG, L"файл слишком велик", {"prr.kat"}, &replace_in_parts);
}

TEST_F(SafeSave, ASaveInPartsWritesThemInOrderAndAFailedProducerLosesNothing) {
  const fs::path target = dir_ / "spr1_1.out";
  std::string whole;
  for (int i = 0; i < 5000; ++i) whole += std::to_string(i) + "\r\n";
  replace_in_parts(target, whole);
  EXPECT_EQ(read_bytes(target), whole);
  EXPECT_THROW(replace_bytes_in_parts(target,
                                      [](const ByteSink& put) {
                                        put("part");
                                        throw std::runtime_error("no more");
                                      }),
               std::runtime_error);
  EXPECT_EQ(read_bytes(target), whole);
  EXPECT_EQ(names(), std::vector<std::string>{"spr1_1.out"});
}

TEST_F(SafeSave, AFullOrReadOnlyFileSystemFailsTheSaveAndLosesNothing) {
  {
    dorv::testing::SmallVolume probe(dir_);
    if (!probe.mounted()) GTEST_SKIP() << "mounting a file system is not permitted here";
  }
  struct Case {
    const char* name;
    bool read_only;
    int error;
    const wchar_t* reason;
    std::vector<std::string> left;
  };
  for (const Case& c : {Case{"full", false, ENOSPC, L"на диске нет места", {".filler", "prr.kat"}},
                        Case{"read-only", true, EROFS, L"диск доступен только для чтения", {"prr.kat"}}}) {
    SCOPED_TRACE(c.name);
    dorv::testing::SmallVolume volume(dir_, "64k");
    ASSERT_TRUE(volume.mounted());
    write_bytes(dir_ / "prr.kat", "old");
    if (c.read_only)
      ASSERT_TRUE(volume.make_read_only());
    else
      volume.fill();
    expect_failed_save(c.error, c.reason, c.left);
  }
}

TEST_F(SafeSave, TheSavedFileKeepsItsPermissionsReadableByAllAndALinkStaysALink) {
  // Every user of a shared folder may read what a save leaves there,
  // whatever its maker's umask: the file and its temporary alike.
  const fs::path file = dir_ / "sign.txt";
  const mode_t umask_before = ::umask(077);
  write_bytes_atomic(dir_ / "made.txt", "made");
  write_bytes(file, "old");
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_write);
  write_bytes_atomic(file, "new");
  ::umask(umask_before);
  const auto readable = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  EXPECT_EQ(fs::status(dir_ / "made.txt").permissions(), readable | fs::perms::owner_write);
  fs::remove(dir_ / "made.txt");
  EXPECT_EQ(read_bytes(file), "new");
  EXPECT_EQ(fs::status(file).permissions(), readable | fs::perms::owner_write | fs::perms::group_write);
  // But never the rights of its owner or group to whoever runs it (a
  // change of owner, where it is allowed, drops no set-group bit on a file
  // its group may not run).
  ASSERT_EQ(::chmod(file.c_str(), 06744), 0);
  write_bytes_atomic(file, "newer");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0744u);

  write_bytes(dir_ / "prr.kat.real", "old");
  fs::create_symlink("prr.kat.real", dir_ / "prr.kat");
  write_bytes_atomic(dir_ / "prr.kat", "new");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir_ / "prr.kat")));
  EXPECT_EQ(read_bytes(dir_ / "prr.kat.real"), "new");
  EXPECT_EQ(names(), (std::vector<std::string>{"prr.kat", "prr.kat.real", "sign.txt"}));

  // A folder in the target's place is refused, not replaced.
  fs::create_directory(dir_ / "karman1");
  EXPECT_THROW(write_bytes_atomic(dir_ / "karman1", "x"), FileError);
  EXPECT_TRUE(fs::is_directory(dir_ / "karman1"));
}

TEST_F(SafeSave, ALinkOutOfItsFolderIsNeitherReadNorReplaced) {
  // As another user of a shared folder could plant it among the stored
  // files, pointing at a file of this user's.
  fs::create_directories(dir_ / "perform" / "sub");
  write_bytes(dir_ / "mine.txt", "mine");
  write_bytes(dir_ / "perform" / "sub" / "mine.txt", "mine");
  for (const std::string& to : {(dir_ / "mine.txt").string(), std::string("../mine.txt"), std::string("sub/mine.txt"),
                                std::string("hop")}) {
    SCOPED_TRACE(to);
    const fs::path link = dir_ / "perform" / "1res.prr";
    fs::remove(link);
    fs::remove(dir_ / "perform" / "hop");
    fs::create_symlink("../mine.txt", dir_ / "perform" / "hop");  // a chain that leaves at its second link
    fs::create_symlink(to, link);
    try {
      write_bytes_atomic(link, "report");
      ADD_FAILURE() << "the link was followed";
    } catch (const FileError& e) {
      EXPECT_EQ(e.error_number(), kLinkLeavesFolder);
      EXPECT_EQ(e.message(), L"Не удалось записать файл «" + from_utf8(link.string()) +
                                 L"»: файл является ссылкой на файл вне своей папки.");
    }
    EXPECT_THROW(read_bytes(link), FileError);
    EXPECT_FALSE(try_read_bytes(link));
    EXPECT_FALSE(try_read_file(link));
    EXPECT_EQ(read_bytes(dir_ / "mine.txt"), "mine");
    EXPECT_EQ(read_bytes(dir_ / "perform" / "sub" / "mine.txt"), "mine");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
  }
  // Deleting such a link deletes the link alone.
  SaveSet set;
  set.stage_removal(dir_ / "perform" / "1res.prr");
  set.commit("");
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "perform" / "1res.prr")));
  EXPECT_EQ(read_bytes(dir_ / "mine.txt"), "mine");
}

TEST_F(SafeSave, AFileOfAbsurdSizeIsRefusedByNameWithoutAskingForItsMemory) {
  const fs::path huge = dir_ / "prr.kat";
  write_bytes(huge, "");
  fs::resize_file(huge, std::uintmax_t{200} << 30);  // sparse: no disk taken
  try {
    read_bytes(huge);
    ADD_FAILURE() << "the file was read";
  } catch (const FileError& e) {
    EXPECT_EQ(e.error_number(), EFBIG);
    EXPECT_EQ(e.message(), L"Не удалось прочитать файл «" + from_utf8(huge.string()) + L"»: файл слишком велик.");
  }
  EXPECT_FALSE(try_read_bytes(huge));
  EXPECT_FALSE(try_read_file(huge));
  // A caller's own bound, at its edge.
  write_bytes(huge, "12345");
  EXPECT_EQ(read_bytes(huge, 5), "12345");
  EXPECT_THROW(read_bytes(huge, 4), FileError);
}

// A set of files saved as one into a folder and its mirror: the input and
// the report replaced, the English name deleted.
class SaveSetTest : public SafeSave {
 protected:
  void SetUp() override {
    SafeSave::SetUp();
    for (const fs::path& f : {perform(), mirror()}) {
      fs::create_directories(f);
      write_bytes(f / "1in.prr", "old input");
      write_bytes(f / "1res.prr", "old report");
      write_bytes(f / "1angl.txt", "old name");
    }
  }
  fs::path perform() const { return dir_ / "perform"; }
  fs::path mirror() const { return dir_ / "mirror"; }

  void stage_all(SaveSet& set) const {
    for (const char* name : {"1in.prr", "1res.prr"})
      for (const fs::path& f : {perform(), mirror()})
        set.stage(f / name, std::string(name) == "1in.prr" ? "new input" : "new report");
    set.stage_removal(perform() / "1angl.txt");
    set.stage_removal(mirror() / "1angl.txt");
  }

  // "old", "new", or what else the folder holds, with any hidden file.
  static std::string state(const fs::path& folder) {
    std::string files;
    for (const char* name : {"1in.prr", "1res.prr", "1angl.txt"})
      files += try_read_bytes(folder / name).value_or("-") + "|";
    std::string state = files == "old input|old report|old name|" ? "old"
                        : files == "new input|new report|-|"      ? "new"
                                                                  : files;
    for (const auto& e : fs::directory_iterator(folder))
      if (dorv::testing::left_by_a_save(e.path().filename().string())) state += " " + e.path().filename().string();
    return state;
  }

  // Saves the set in a child process that stops dead after step `stop` (0:
  // never). The set's `then` and the recovery's note both mark the record
  // as entered. True when the child stopped.
  bool save_stopped_after(int stop, const fs::path& computer = {}) const {
    const pid_t child = ::fork();
    if (child == 0) {
      int steps = 0;
      SaveSet::after_step = [&] {
        if (++steps == stop) ::_exit(9);
      };
      SaveSet set(computer);
      stage_all(set);
      set.commit("record", [this] { write_bytes(dir_ / "entered", "record"); });
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 9;
  }
  std::function<void(std::string_view)> enter() const {
    return [this](std::string_view note) { write_bytes(dir_ / "entered", std::string(note)); };
  }
};

TEST_F(SaveSetTest, StoppedAfterAnyStepTheRecoveryLeavesEachFolderWhollyOldOrWhollyNew) {
  // Recovered by the program that saved, or first the deciding folder by
  // another workstation that shares it and only then the program that saved
  // (its register's folder and its mirror): each folder is whole, the mirror holds what the
  // deciding folder holds, and the record is entered exactly when the
  // deciding folder is new.
  for (const bool shared : {false, true}) {
    int steps = 0;
    for (int stop = 1; stop < 100; ++stop) {
      SCOPED_TRACE(std::string(shared ? "shared" : "own") + ", stopped after step " + std::to_string(stop));
      fs::remove_all(dir_);
      SetUp();
      if (!save_stopped_after(stop)) break;
      steps = stop;
      if (shared) {
        recover_saves({perform()}, enter());
        recover_saves({perform(), mirror()}, enter());
      } else {
        recover_saves({perform(), mirror()}, enter());
      }
      const std::string here = state(perform()), there = state(mirror());
      EXPECT_TRUE(here == "old" || here == "new") << here;
      EXPECT_TRUE(there == "old" || there == "new") << there;
      EXPECT_EQ(here, there);
      EXPECT_EQ(fs::exists(dir_ / "entered"), here == "new");
      EXPECT_FALSE(unfinished_saves({perform(), mirror()}));
    }
    // Four files written, two journals, six files renamed or deleted, two
    // journals removed.
    EXPECT_EQ(steps, 14);
  }
}

TEST_F(SaveSetTest, TheRecoveryTakesForItsOwnOnlyTheFilesNamedWithTheSavesPrefix) {
  // Stopped with every new content staged and no journal written: each
  // folder holds two temporary files, named as the saves name theirs.
  ASSERT_TRUE(save_stopped_after(4));
  for (const fs::path& f : {perform(), mirror()}) {
    int temporaries = 0;
    for (const auto& e : fs::directory_iterator(f))
      if (dorv::testing::left_by_a_save(e.path().filename().string())) {
        EXPECT_TRUE(e.path().filename().string().starts_with(kSaveFilePrefix)) << e.path();
        ++temporaries;
      }
    EXPECT_EQ(temporaries, 2) << f;
  }
  // Files of someone else that look like a temporary file or a journal.
  const std::vector<std::string> foreign = {".1in.prr.tmp123", "1in.prr.tmp000001", ".dorv-1in.prr",
                                            ".dorv-.tmp1", "save-0000000000000001.jrn"};
  for (const auto& name : foreign) write_bytes(perform() / name, "someone's");
  EXPECT_TRUE(unfinished_saves({perform(), mirror()}));
  const auto recovery = recover_saves({perform(), mirror()});
  EXPECT_EQ(recovery.temporaries, 4);
  EXPECT_EQ(recovery.dropped, 0);
  EXPECT_EQ(state(mirror()), "old");
  for (const auto& name : foreign) EXPECT_EQ(read_bytes(perform() / name), "someone's") << name;
  EXPECT_FALSE(unfinished_saves({perform(), mirror()}));
}

TEST_F(SaveSetTest, AFailedRenameUndoesTheSetUntilOneFileIsInPlaceAndThenLeavesItToTheRecovery) {
  // The first target turned into a folder: nothing was moved, so the set
  // is undone at once.
  {
    SaveSet set;
    stage_all(set);
    fs::remove(perform() / "1in.prr");
    fs::create_directories(perform() / "1in.prr" / "x");
    EXPECT_THROW(set.commit("record"), FileError);
    EXPECT_FALSE(set.pending());
  }
  fs::remove_all(perform() / "1in.prr");
  write_bytes(perform() / "1in.prr", "old input");
  EXPECT_EQ(state(perform()), "old");
  EXPECT_EQ(state(mirror()), "old");

  // A later target a folder: the set was under way, its files wait, and the
  // recovery finishes it once the folder is gone.
  {
    SaveSet set;
    stage_all(set);
    fs::remove(perform() / "1res.prr");
    fs::create_directories(perform() / "1res.prr" / "x");
    bool entered = false;
    EXPECT_THROW(set.commit("record", [&] { entered = true; }), FileError);
    EXPECT_TRUE(set.pending());
    EXPECT_FALSE(entered);
  }
  fs::remove_all(perform() / "1res.prr");
  EXPECT_TRUE(unfinished_saves({perform()}));
  const auto recovery = recover_saves({perform(), mirror()}, enter());
  EXPECT_EQ(recovery.finished, 2);
  EXPECT_EQ(state(perform()), "new");
  EXPECT_EQ(state(mirror()), "new");
  EXPECT_EQ(read_bytes(dir_ / "entered"), "record");
}

TEST_F(SaveSetTest, AJournalNamingAFileOutsideItsFolderIsToldAsDamagedAndTouchesNothing) {
  // As another user of a shared folder could write it: no journal a save
  // writes, so one damaged since. It stays, with the temporary beside it.
  write_bytes(dir_ / "prr.kat", "catalog");
  write_bytes(perform() / ".dorv-1in.prr.tmp123", "planted");
  for (const std::string& target : {std::string("9:../prr.kat"), std::to_string((dir_ / "prr.kat").string().size()) +
                                                                     ":" + (dir_ / "prr.kat").string()}) {
    write_bytes(perform() / ".dorv-save-0000000000000001.jrn",
                "VIRN-Dorv save journal\ndecides\nnote 0:\nreplace 20:.dorv-1in.prr.tmp123 " + target + "\nend\n");
    const auto recovery = recover_saves({perform()});
    ASSERT_EQ(recovery.stuck.size(), 1u);
    EXPECT_EQ(recovery.stuck[0].error.error_number(), kDamaged);
    EXPECT_EQ(read_bytes(dir_ / "prr.kat"), "catalog");
    EXPECT_EQ(state(perform()), "old .dorv-1in.prr.tmp123 .dorv-save-0000000000000001.jrn");
  }
}

TEST_F(SaveSetTest, AJournalNamingAnotherDecidingFolderNeverMakesTheRecoveryChangeIt) {
  // A journal that waits, as another user of a shared folder could write
  // it, for a folder that holds a mark of a decided set under its name.
  const fs::path elsewhere = dir_ / "elsewhere";
  fs::create_directories(elsewhere);
  const std::string name = ".dorv-save-00000000000000c3.jrn";
  write_bytes(elsewhere / name, "VIRN-Dorv save journal\ndecided\nnote 0:\nend\n");
  const std::string folder = elsewhere.string();
  write_bytes(perform() / name, "VIRN-Dorv save journal\nawaits " + std::to_string(folder.size()) + ":" + folder +
                                    "\nnote 0:\nend\n");
  const auto recovery = recover_saves({perform()});
  EXPECT_EQ(recovery.finished, 1);
  // Its share (none) done, its receipt stays while that folder holds the
  // mark: it names no file.
  EXPECT_EQ(state(perform()), "old " + name);
  EXPECT_EQ(read_journal(perform(), name).journal->kind, Journal::Kind::Receipt);
  EXPECT_EQ(read_bytes(elsewhere / name), "VIRN-Dorv save journal\ndecided\nnote 0:\nend\n");
}

TEST_F(SaveSetTest, ASetThatCannotBeFinishedIsToldWithItsJournalAndStopsNothingElse) {
  // The temporary file of a decided set lost, its target holding something
  // else: the set cannot be finished and is not counted finished.
  write_bytes(perform() / ".dorv-save-00000000000000a1.jrn",
              "VIRN-Dorv save journal\ndecides\nnote 6:record\n"
              "replace 23:.dorv-1in.prr.tmp000001 7:1in.prr 9 0123456789abcdef\nend\n");
  // A journal too large to be one (sparse): told, never read.
  const fs::path huge = mirror() / ".dorv-save-00000000000000b2.jrn";
  write_bytes(huge, "");
  fs::resize_file(huge, std::uintmax_t{200} << 30);
  write_bytes(mirror() / ".dorv-1res.prr.tmp000002", "maybe needed");
  // Another set, whole, goes on.
  {
    int steps = 0;
    SaveSet::after_step = [&] {
      if (++steps == 4) throw std::runtime_error("stop");
    };
    SaveSet set;
    set.stage(perform() / "2in.prr", "two");
    set.stage(mirror() / "2in.prr", "two");
    EXPECT_THROW(set.commit("record 2"), std::runtime_error);
    SaveSet::after_step = nullptr;
  }
  std::vector<std::string> notes;
  auto recovery = recover_saves({perform(), mirror()}, [&](std::string_view n) { notes.emplace_back(n); });
  EXPECT_EQ(notes, std::vector<std::string>{"record 2"});
  EXPECT_EQ(recovery.finished, 2);
  ASSERT_EQ(recovery.stuck.size(), 2u);
  std::sort(recovery.stuck.begin(), recovery.stuck.end(), [](const StuckSave& a, const StuckSave& b) { return a.journal < b.journal; });
  EXPECT_EQ(recovery.stuck[0].journal, huge);
  EXPECT_EQ(recovery.stuck[0].error.error_number(), EFBIG);
  EXPECT_EQ(recovery.stuck[1].journal, perform() / ".dorv-save-00000000000000a1.jrn");
  EXPECT_EQ(recovery.stuck[1].error.error_number(), ENOENT);
  EXPECT_EQ(recovery.stuck[1].files, std::vector<fs::path>{perform() / "1in.prr"});
  EXPECT_EQ(read_bytes(perform() / "2in.prr"), "two");
  EXPECT_EQ(read_bytes(mirror() / "2in.prr"), "two");
  EXPECT_EQ(state(perform()), "old .dorv-save-00000000000000a1.jrn");
  // The journal that cannot be read may own the temporary file beside it.
  EXPECT_EQ(read_bytes(mirror() / ".dorv-1res.prr.tmp000002"), "maybe needed");
  EXPECT_TRUE(unfinished_saves({perform()}));
  const auto unfinished = unfinished_files({perform(), mirror()});
  ASSERT_EQ(unfinished.size(), 1u);
  EXPECT_EQ(unfinished[0].file, perform() / "1in.prr");
}

// Steps of stage_all's set: four files staged, two journals written (the
// set is decided), six files renamed or deleted, two journals removed.
constexpr int kDecided = 6, kAllInPlace = 12;

// A journal's name in a folder's state.
std::string with_journal(const std::string& state, const fs::path& folder) {
  for (const auto& e : fs::directory_iterator(folder))
    if (journal_file_name(e.path().filename().string())) return state + " " + e.path().filename().string();
  return state + " (no journal)";
}

TEST_F(SaveSetTest, AFolderAtTheSamePathOnAnotherComputerNeverRetiresTheMarkItsOwnWaitsFor) {
  // The all-users mirror has one path on every computer, and two computers
  // may have one host name. A saves and stops once the set is decided; B
  // recovers the shared folder first with its own mirror at that path (here
  // A's mirror put aside, B's in its place); then A recovers.
  const fs::path computer_a = dir_ / "computer-a", computer_b = dir_ / "computer-b";
  fs::create_directories(computer_a);
  fs::create_directories(computer_b);
  ASSERT_TRUE(save_stopped_after(kDecided, computer_a));
  fs::rename(mirror(), dir_ / "mirror-of-a");
  fs::create_directories(mirror());
  write_bytes(mirror() / "1in.prr", "b's own");
  const auto by_b = recover_saves({perform(), mirror()}, enter(), computer_b);
  EXPECT_TRUE(by_b.stuck.empty());
  EXPECT_EQ(state(perform()), with_journal("new", perform()));  // the mark stays for A's mirror
  EXPECT_EQ(read_bytes(mirror() / "1in.prr"), "b's own");
  fs::remove_all(mirror());
  fs::rename(dir_ / "mirror-of-a", mirror());
  const auto by_a = recover_saves({perform(), mirror()}, enter(), computer_a);
  EXPECT_TRUE(by_a.stuck.empty());
  EXPECT_EQ(state(perform()), "new");
  EXPECT_EQ(state(mirror()), "new");
}

TEST_F(SaveSetTest, AFolderMovedAfterACrashIsFoundByItsIdentifier) {
  const fs::path computer = dir_ / "computer";
  fs::create_directories(computer);
  ASSERT_TRUE(save_stopped_after(kDecided, computer));
  // The program folder moved (or the share reached by another path).
  const fs::path moved = dir_ / "moved" / "perform";
  fs::create_directories(moved.parent_path());
  fs::rename(perform(), moved);
  const auto recovery = recover_saves({moved, mirror()}, enter(), computer);
  EXPECT_TRUE(recovery.stuck.empty());
  EXPECT_EQ(state(moved), "new");
  EXPECT_EQ(state(mirror()), "new");
  EXPECT_EQ(read_bytes(dir_ / "entered"), "record");
  EXPECT_FALSE(unfinished_saves({moved, mirror()}));
}

TEST_F(SaveSetTest, AFolderGoneIsToldByTheShareThatWaitsForItOrByTheMarkKeptForIt) {
  const fs::path computer = dir_ / "computer";
  // Decided, nothing put in place yet, and then the deciding folder deleted:
  // the mirror's share cannot be decided; it stays, told with that folder.
  fs::create_directories(computer);
  ASSERT_TRUE(save_stopped_after(kDecided, computer));
  const fs::path deciding = fs::absolute(perform()).lexically_normal();
  fs::remove_all(perform());
  const auto waiting = recover_saves({mirror()}, enter(), computer);
  ASSERT_EQ(waiting.stuck.size(), 1u);
  ASSERT_TRUE(waiting.stuck[0].waits_for.has_value());
  EXPECT_EQ(waiting.stuck[0].waits_for->path, deciding);
  EXPECT_EQ(state(mirror()).substr(0, 4), "old ");
  EXPECT_TRUE(unfinished_saves({mirror()}));

  // Every file in place, and then this computer's mirror deleted, with the
  // computer's identifier or without it (made again by the next save): a
  // clone of this computer that lost its mirror looks the same, and nothing
  // shows the share done. The deciding journal stays as a mark, told, until
  // the mirror is made again holding the share (as the start's copy from
  // perform makes it).
  for (const bool identifier_too : {false, true}) {
    SCOPED_TRACE(identifier_too ? "the computer's identifier lost too" : "the mirror lost");
    fs::remove_all(dir_);
    SetUp();
    fs::create_directories(computer);
    ASSERT_TRUE(save_stopped_after(kAllInPlace, computer));
    fs::remove_all(mirror());
    if (identifier_too) {
      fs::remove(computer / kFolderIdFile);
      fs::remove(computer / kFolderRecordFile);
      computer_id(computer);
    }
    const auto told = recover_saves({perform()}, enter(), computer);
    ASSERT_EQ(told.stuck.size(), 1u);
    ASSERT_TRUE(told.stuck[0].share_elsewhere.has_value());
    EXPECT_EQ(told.stuck[0].share_elsewhere->path, fs::absolute(mirror()).lexically_normal());
    EXPECT_EQ(state(perform()), with_journal("new", perform()));
    fs::create_directories(mirror());
    for (const char* name : {"1in.prr", "1res.prr"}) fs::copy(perform() / name, mirror() / name);
    EXPECT_TRUE(recover_saves({perform()}, enter(), computer).stuck.empty());
    EXPECT_EQ(state(perform()), "new");
  }
}

TEST_F(SaveSetTest, AJournalChangedInAnyByteOrCutIsFinishedOrToldNeverTakenForNone) {
  // A set of one folder stopped with its files in place and its record not
  // yet entered; then its journal changed in one byte, each in turn, or cut
  // to each shorter length. It is finished (its record entered, whatever a
  // changed note says) or told and kept, never dropped with the files new
  // and the record out.
  const pid_t child = ::fork();
  if (child == 0) {
    int steps = 0;
    SaveSet::after_step = [&] {
      if (++steps == 5) ::_exit(9);  // two staged, the journal, two renamed
    };
    SaveSet set;
    set.stage(perform() / "1in.prr", "new input");
    set.stage(perform() / "1res.prr", "new report");
    set.commit("record");
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9);
  fs::path journal;
  for (const auto& e : fs::directory_iterator(perform()))
    if (journal_file_name(e.path().filename().string())) journal = e.path();
  ASSERT_FALSE(journal.empty());
  const std::string whole = read_bytes(journal);
  std::vector<std::string> damaged;
  for (std::size_t k = 0; k < whole.size(); ++k) {
    damaged.push_back(whole);
    damaged.back()[k] ^= 1;
    damaged.push_back(whole.substr(0, k));
  }
  int told = 0;
  for (const auto& bytes : damaged) {
    write_bytes(journal, bytes);
    fs::remove(dir_ / "entered");
    const auto recovery = recover_saves({perform()}, enter());
    ASSERT_EQ(read_bytes(perform() / "1in.prr"), "new input");
    if (recovery.stuck.empty()) {
      EXPECT_TRUE(fs::exists(dir_ / "entered")) << bytes;
      EXPECT_FALSE(fs::exists(journal)) << bytes;
    } else {
      EXPECT_TRUE(fs::exists(journal)) << bytes;
      ++told;
    }
  }
  // Every cut, and most changed bytes, are told.
  EXPECT_GT(told, static_cast<int>(whole.size()));
}

TEST_F(SaveSetTest, AJournalsSizeIsAClaimBoundedByTheLargestStoredFile) {
  // 118 bytes that say 200 GiB for 1in.prr, beside a sparse file of that
  // size: no such memory is asked for; the set cannot be finished.
  const std::string journal =
      "VIRN-Dorv save journal\ndecides\nnote 0:\n"
      "replace 23:.dorv-1in.prr.tmp000001 7:1in.prr 214748364800 0123456789abcdef\nend\n";
  ASSERT_EQ(journal.size(), 118u);
  write_bytes(perform() / ".dorv-save-00000000000000c3.jrn", journal);
  fs::resize_file(perform() / "1in.prr", std::uintmax_t{200} << 30);
  const auto recovery = recover_saves({perform()});
  ASSERT_EQ(recovery.stuck.size(), 1u);
  EXPECT_EQ(recovery.stuck[0].journal, perform() / ".dorv-save-00000000000000c3.jrn");
  // Told by the file that stops it, not as a temporary file lost.
  EXPECT_EQ(recovery.stuck[0].error.path(), perform() / "1in.prr");
  EXPECT_EQ(recovery.stuck[0].error.error_number(), EFBIG);
  EXPECT_EQ(fs::file_size(perform() / "1in.prr"), std::uintmax_t{200} << 30);
}

TEST_F(SaveSetTest, ASaveWhoseCompletionFailsKeepsItsJournalUntilTheRecoveryCompletesIt) {
  {
    SaveSet set;
    stage_all(set);
    EXPECT_THROW(set.commit("record", [] { throw FileError(fs::path("prr.kat"), FileError::Step::Write, ENOSPC); }),
                 FileError);
    EXPECT_TRUE(set.pending());
  }
  // The files are whole; the record is not in: the deciding journal stays,
  // and the waiting one with it.
  EXPECT_EQ(state(mirror()), with_journal("new", mirror()));
  EXPECT_EQ(state(perform()), with_journal("new", perform()));
  EXPECT_TRUE(unfinished_saves({perform()}));
  const auto recovery = recover_saves({perform(), mirror()}, enter());
  EXPECT_TRUE(recovery.stuck.empty());
  EXPECT_EQ(read_bytes(dir_ / "entered"), "record");
  EXPECT_EQ(state(perform()), "new");
  EXPECT_EQ(state(mirror()), "new");
}

TEST_F(SaveSetTest, AFolderAJournalNamesIsFoundAtItsPathOrByItsIdentifier) {
  const std::string perform_id = folder_id(perform()), mirror_id = folder_id(mirror());
  ASSERT_EQ(perform_id.size(), 32u);
  EXPECT_EQ(folder_id(perform()), perform_id);  // written once
  EXPECT_NE(mirror_id, perform_id);
  const fs::path moved = dir_ / "moved";
  const auto folders = recovery::list_folders({perform(), mirror(), perform()});
  ASSERT_EQ(folders.size(), 2u);
  struct Case {
    const char* what;
    FolderRef ref;
    std::optional<fs::path> found;
  };
  const Case cases[] = {
      {"at its path", {perform_id, perform()}, perform()},
      {"at its path, of an earlier version", {"", perform()}, perform()},
      {"another folder at its path, itself among those recovered", {perform_id, mirror()},
       fs::weakly_canonical(perform())},
      {"moved out of sight", {perform_id, moved}, fs::weakly_canonical(perform())},
      {"found nowhere", {std::string(32, 'a'), moved}, std::nullopt},
      {"of an earlier version, gone", {"", moved}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(recovery::locate(c.ref, folders), c.found) << c.what;
}

TEST_F(SaveSetTest, ACopyAtTheSamePathIsNeverTakenForTheFolderItWasCopiedFrom) {
  // A computer cloned from A: its all-users folder and mirror copied, with
  // their identifiers, before A saves and stops once the set is decided; as
  // this version left them, or as the version before left them (no record
  // of where an identifier was made: each computer takes it for its own).
  // The clone recovers the shared folder first, its copy at the path of A's
  // mirror; then A recovers.
  for (const bool previous_version : {false, true}) {
    SCOPED_TRACE(previous_version ? "copied from the previous version" : "copied");
    fs::remove_all(dir_);
    SetUp();
    const fs::path computer_a = dir_ / "computer-a", computer_b = dir_ / "computer-b";
    fs::create_directories(computer_a);
    ASSERT_EQ(computer_id(computer_a).size(), 32u);
    ASSERT_EQ(folder_id(mirror()).size(), 32u);
    if (previous_version)
      for (const fs::path& folder : {computer_a, mirror()}) fs::remove(folder / kFolderRecordFile);
    fs::copy(computer_a, computer_b, fs::copy_options::recursive);
    fs::copy(mirror(), dir_ / "mirror-of-b", fs::copy_options::recursive);
    ASSERT_TRUE(save_stopped_after(kDecided, computer_a));
    fs::rename(mirror(), dir_ / "mirror-of-a");
    fs::rename(dir_ / "mirror-of-b", mirror());
    const auto by_b = recover_saves({perform(), mirror()}, enter(), computer_b);
    // The previous version's copy holds A's identifiers as its own: the mark
    // it does not retire is told, and holds up nothing here.
    ASSERT_EQ(by_b.stuck.size(), previous_version ? 1u : 0u);
    if (previous_version) {
      ASSERT_TRUE(by_b.stuck[0].share_elsewhere.has_value());
      EXPECT_EQ(by_b.stuck[0].share_elsewhere->path, fs::absolute(mirror()).lexically_normal());
      EXPECT_TRUE(by_b.stuck[0].files.empty());
    }
    EXPECT_EQ(state(perform()), with_journal("new", perform()));  // the mark stays for A's mirror
    EXPECT_EQ(state(mirror()), "old");
    fs::rename(mirror(), dir_ / "mirror-of-b");
    fs::rename(dir_ / "mirror-of-a", mirror());
    const auto by_a = recover_saves({perform(), mirror()}, enter(), computer_a);
    EXPECT_TRUE(by_a.stuck.empty());
    EXPECT_EQ(state(perform()), "new");
    EXPECT_EQ(state(mirror()), "new");
  }
}

TEST_F(SaveSetTest, AWaitingFolderThatNothingTellsFromItsCloneIsDoneOnlyWithItsShareInPlace) {
  // The waiting folder as a clone that kept inode, host name and machine
  // identity sees it: its identifiers, no journal of the set, the files as
  // they were before (here A's own mirror with its journal and temporaries
  // put aside). The mark is not retired, and is told; with them back, A's
  // recovery finishes the set.
  const fs::path computer = dir_ / "computer", aside = dir_ / "aside";
  fs::create_directories(computer);
  fs::create_directories(aside);
  ASSERT_TRUE(save_stopped_after(kDecided, computer));
  std::vector<std::string> hidden;
  for (const auto& e : fs::directory_iterator(mirror()))
    if (dorv::testing::left_by_a_save(e.path().filename().string())) hidden.push_back(e.path().filename().string());
  ASSERT_EQ(hidden.size(), 3u);  // the journal and two temporaries
  for (const auto& name : hidden) fs::rename(mirror() / name, aside / name);
  const auto as_clone = recover_saves({perform(), mirror()}, enter(), computer);
  ASSERT_EQ(as_clone.stuck.size(), 1u);
  ASSERT_TRUE(as_clone.stuck[0].share_elsewhere.has_value());
  EXPECT_EQ(state(perform()), with_journal("new", perform()));
  EXPECT_EQ(state(mirror()), "old");
  for (const auto& name : hidden) fs::rename(aside / name, mirror() / name);
  const auto own = recover_saves({perform(), mirror()}, enter(), computer);
  EXPECT_TRUE(own.stuck.empty());
  EXPECT_EQ(state(perform()), "new");
  EXPECT_EQ(state(mirror()), "new");
}

TEST(SaveJournal, AWaiterIsReadAsWrittenAndOneKnownByIdentifiersAloneAsAnEarlierVersionWroteIt) {
  Journal j;
  j.entries.push_back({".dorv-1in.prr.tmp7", "1in.prr", std::pair{std::uint64_t{9}, std::uint64_t{0xabc}}});
  const std::string computer(32, 'c');
  j.waiters.push_back({computer,
                       {std::string(32, 'f'), "/users/VIRN-Dorv/Perform"},
                       Waiter::Seen{{42, "ws\nA", "m"}, std::nullopt, {{"", "1angl.txt", std::nullopt}, j.entries[0]}}});
  const auto read = parse_journal(journal_text(j));
  ASSERT_TRUE(read);
  ASSERT_EQ(read->waiters.size(), 1u);
  const Waiter& w = read->waiters[0];
  EXPECT_EQ(w.computer, computer);
  EXPECT_EQ(w.folder.id, std::string(32, 'f'));
  ASSERT_TRUE(w.seen);
  EXPECT_EQ(w.seen->place.inode, std::optional<std::uint64_t>(42));
  EXPECT_EQ(w.seen->place.host, "ws\nA");
  EXPECT_EQ(w.seen->place.machine, "m");
  EXPECT_FALSE(w.seen->computer_inode);
  ASSERT_EQ(w.seen->entries.size(), 2u);
  EXPECT_EQ(w.seen->entries[0].target, "1angl.txt");
  EXPECT_EQ(w.seen->entries[1].content, j.entries[0].content);

  // The waiter's line as an earlier version reads it: one field for the
  // computer, which is no identifier of any computer; and what such a
  // version wrote, or a field this one cannot read, knows the waiter by
  // its identifiers alone (the latter by none of a computer).
  struct Case {
    const char* what;
    std::string field;
    std::string computer;
  };
  const Case cases[] = {{"an earlier version's", computer, computer},
                        {"unreadable", computer + "\nat 2:ws", computer + "\nat 2:ws"}};
  for (const Case& c : cases) {
    const std::string text = "VIRN-Dorv save journal\ndecides\nwaiter " + std::to_string(c.field.size()) + ":" +
                             c.field + " 0: 6:/users\nnote 0:\nend\n";
    const auto old = parse_journal(text);
    ASSERT_TRUE(old) << c.what;
    EXPECT_EQ(old->waiters.at(0).computer, c.computer) << c.what;
    EXPECT_FALSE(old->waiters.at(0).seen) << c.what;
  }
}

TEST_F(SaveSetTest, AFolderThatLostItsIdentifierIsStillFoundByTheJournalItHolds) {
  // Stopped with the waiting journal written (5), once decided (6) and with
  // files in place (7, 9); then the deciding folder's or the waiting
  // folder's identifier lost, or that and its record. The deciding folder
  // is recovered first, alone, as another workstation would.
  const fs::path computer = dir_ / "computer";
  struct Case {
    const char* what;
    bool deciding, record_too;
  };
  const Case cases[] = {{"the deciding folder's identifier", true, false},
                        {"the deciding folder's identifier and record", true, true},
                        {"the waiting folder's identifier", false, false},
                        {"the waiting folder's identifier and record", false, true}};
  for (const Case& c : cases)
    for (const int stop : {kDecided - 1, kDecided, kDecided + 1, kDecided + 3}) {
      SCOPED_TRACE(std::string(c.what) + " lost after step " + std::to_string(stop));
      fs::remove_all(dir_);
      SetUp();
      fs::create_directories(computer);
      ASSERT_TRUE(save_stopped_after(stop, computer));
      const fs::path lost = c.deciding ? perform() : mirror();
      fs::remove(lost / kFolderIdFile);
      if (c.record_too) fs::remove(lost / kFolderRecordFile);
      recover_saves({perform()}, enter(), computer);
      const auto recovery = recover_saves({perform(), mirror()}, enter(), computer);
      if (c.record_too && c.deciding && stop < kDecided) {
        // No deciding journal was written, and nothing tells that the folder
        // at its path is the one the mirror's share waits for: it waits,
        // told.
        ASSERT_EQ(recovery.stuck.size(), 1u);
        EXPECT_TRUE(recovery.stuck[0].waits_for.has_value());
        continue;
      }
      EXPECT_TRUE(recovery.stuck.empty());
      const std::string here = state(perform());
      EXPECT_EQ(here, stop < kDecided ? "old" : "new");
      EXPECT_EQ(state(mirror()), here);
      EXPECT_EQ(fs::exists(dir_ / "entered"), here == "new");
    }
}

TEST_F(SaveSetTest, TheRecoveryRemovesWhatAWritingOfTheComputersIdentifierLeft) {
  const fs::path computer = dir_ / "computer";
  fs::create_directories(computer);
  write_bytes(computer / ".dorv-folder.id.tmp4711", "0123");
  write_bytes(computer / "prr.lck", "");
  const auto recovery = recover_saves({perform(), mirror()}, enter(), computer);
  EXPECT_EQ(recovery.temporaries, 1);
  EXPECT_FALSE(fs::exists(computer / ".dorv-folder.id.tmp4711"));
  EXPECT_TRUE(fs::exists(computer / "prr.lck"));
}

TEST_F(SaveSetTest, AFolderFlushThatFailsIsNoJournalRemovedAndNoIdentifierMade) {
  // The flushes fail once every file is in place: the deciding journal's
  // removal may not outlive a power cut, so the waiting journal stays for
  // the recovery.
  int steps = 0;
  SaveSet::after_step = [&] { dorv::testing::every_folder_flush_fails = ++steps >= kAllInPlace; };
  {
    SaveSet set;
    stage_all(set);
    set.commit("record", [this] { write_bytes(dir_ / "entered", "record"); });
  }
  SaveSet::after_step = nullptr;
  dorv::testing::every_folder_flush_fails = false;
  EXPECT_EQ(state(mirror()), with_journal("new", mirror()));
  EXPECT_TRUE(recover_saves({perform(), mirror()}, enter()).stuck.empty());
  EXPECT_EQ(state(perform()), "new");
  EXPECT_EQ(state(mirror()), "new");

  // An identifier that may not outlive a power cut is none.
  const fs::path folder = dir_ / "new";
  fs::create_directories(folder);
  dorv::testing::every_folder_flush_fails = true;
  EXPECT_EQ(folder_id(folder), "");
  dorv::testing::every_folder_flush_fails = false;
  EXPECT_EQ(folder_id(folder).size(), 32u);
}

}  // namespace
