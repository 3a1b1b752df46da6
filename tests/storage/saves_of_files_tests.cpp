// The cut saves of some files of one folder, finished or undone on their own
// while the rest of the folder stays as it is: another set's cut save, and a
// temporary of another file's.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "storage/line_file.h"
#include "storage/save_journal.h"
#include "storage/save_set.h"
#include "storage/saves_of_files.h"

namespace fs = std::filesystem;
using namespace dorv;

namespace {

class CutSavesOfFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("dorv_cut_saves_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    write_bytes(dir_ / "a.ko2", "old network");
    write_bytes(dir_ / "a.kms", "old scheme");
    // Another file's set, cut once decided (here, so that the export's
    // journal, written by a child of this process, is named anew), and
    // another file's temporary.
    struct Cut {};
    SaveSet::after_step = [steps = 0]() mutable {
      if (++steps == 2) throw Cut{};
    };
    try {
      SaveSet other;
      other.stage(dir_ / "b.txt", "new b");
      other.commit();
    } catch (const Cut&) {
    }
    SaveSet::after_step = nullptr;
    write_bytes(dir_ / ".dorv-c.txt.tmp7", "c");
    others_ = hidden_files();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs `save` in a child that stops dead after that step of its saves
  // (0: never); true when it stopped.
  static bool stop_after(int stop, const std::function<void()>& save) {
    const pid_t child = ::fork();
    if (child == 0) {
      int steps = 0;
      SaveSet::after_step = [&] {
        if (++steps == stop) ::_exit(9);
      };
      save();
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 9;
  }
  // The export's set: its scheme handed over in parts, as netexport writes it.
  void save_export() const {
    SaveSet set;
    set.stage_in_parts(dir_ / "a.kms", [](const ByteSink& put) {
      put("new ");
      put("scheme");
    });
    set.stage(dir_ / "a.ko2", "new network");
    set.commit();
  }
  std::map<std::string, std::string> hidden_files() const {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename().string()[0] == '.') out[e.path().filename().string()] = read_bytes(e.path());
    return out;
  }
  std::string pair() const { return read_bytes(dir_ / "a.ko2") + " | " + read_bytes(dir_ / "a.kms"); }

  fs::path dir_;
  std::map<std::string, std::string> others_;
  const std::vector<std::string> names_ = {"a.ko2", "a.kms", "a.dwg"};
};

TEST_F(CutSavesOfFiles, EachCutIsFinishedOrUndoneAndTheRestOfTheFolderStaysAsItWas) {
  int stops = 0;
  for (int stop = 1;; ++stop) {
    SCOPED_TRACE("stopped after step " + std::to_string(stop));
    TearDown();
    SetUp();
    if (!stop_after(stop, [this] { save_export(); })) break;
    ++stops;
    EXPECT_FALSE(finish_cut_saves_of(dir_, names_));
    const std::string now = pair();
    EXPECT_TRUE(now == "old network | old scheme" || now == "new network | new scheme") << now;
    EXPECT_EQ(hidden_files(), others_);
  }
  EXPECT_GE(stops, 5);  // each file staged, its journal written, each file in place
  EXPECT_EQ(pair(), "new network | new scheme");
}

TEST_F(CutSavesOfFiles, AJournalThatDoesNotReadWholeStaysAndIsTold) {
  ASSERT_TRUE(stop_after(4, [this] { save_export(); }));  // the scheme in place, the network file not
  std::string journal;
  for (const auto& [name, bytes] : hidden_files())
    if (journal_file_name(name) && parse_journal(bytes) && parse_journal(bytes)->entries.size() == 2) journal = name;
  ASSERT_FALSE(journal.empty());
  const std::string text = read_bytes(dir_ / journal);
  write_bytes(dir_ / journal, text.substr(0, text.size() - 4));
  const auto left = hidden_files();
  const auto cut = finish_cut_saves_of(dir_, names_);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->journal, dir_ / journal);
  EXPECT_EQ(cut->error.step(), FileError::Step::Read);
  // Nothing it may name is touched: the journal, the temporaries, the files.
  EXPECT_EQ(hidden_files(), left);
  EXPECT_EQ(pair(), "old network | new scheme");
}

}  // namespace
