// The all-users mirror as a user meets it: a calculation saved again under a
// deleted number comes back from the mirror with the rest, and a mirror the
// user may not write never keeps a calculation from being stored.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/scenario/runner.h"
#include "tests/scenario/scenario.h"
#include "tests/support/left_by_a_save.h"

namespace {

using dorv::scenario_test::quick_folder;
using dorv::scenario_test::ScenarioFolder;
namespace fs = std::filesystem;

const std::string kShow = "show Form1.ListView1\n";
// A network imported from the export and saved: with the examples it is 5-T.
const std::string kNewNetworkToSave =
    "click Form1.Command2\nclick Form5.Option2\nopenfile export/sklad.ko2\nclick Form5.Command1\n";
const std::string kSaveNewNetwork = kNewNetworkToSave + "answer Yes\nclick Form4.Command3\n";

std::string listed(const std::string& out) { return out.substr(out.rfind("Form1.ListView1 =")); }

TEST(Mirror, ANetworkSavedAgainUnderItsDeletedNumberComesBackFromTheMirror) {
  ScenarioFolder folder(true, quick_folder());
  folder.use_mirror();
  ASSERT_TRUE(folder.export_example());
  ASSERT_EQ(folder.run(kSaveNewNetwork + "select Form1.ListView1 5-T\nanswer Yes\nclick Form1.Command5\n").exit_code, 0);
  // The next run gives the number again, and the same export makes the
  // same input.
  const auto saved = folder.run(kSaveNewNetwork + kShow);
  ASSERT_EQ(saved.exit_code, 0) << saved.err;
  const std::string whole = listed(saved.out);
  ASSERT_NE(whole.find("5-T"), std::string::npos) << whole;

  fs::remove_all(folder.dir() / "perform");
  const auto restored = folder.run(kShow);
  EXPECT_EQ(restored.exit_code, 0) << restored.err;
  EXPECT_EQ(restored.out.find("MSGBOX"), std::string::npos) << restored.out;
  EXPECT_EQ(listed(restored.out), whole);
  EXPECT_TRUE(fs::exists(folder.dir() / "Perform" / "5in.prr"));
  EXPECT_FALSE(fs::exists(folder.dir() / ".dorv-deleted.lst"));
}

// A user who may not write the all-users folder (it was made by another):
// the program runs as that user, its program folder its own.
class MirrorOfAnotherUser : public ::testing::Test {
 protected:
  static constexpr uid_t kUser = 65534;  // nobody
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run a program as another user here";
    folder_.use_mirror();
    ASSERT_TRUE(folder_.export_example());
    // The first start, by the mirror's owner: the examples in both.
    ASSERT_EQ(folder_.run(kShow).exit_code, 0);
    for (const auto& e : fs::recursive_directory_iterator(folder_.dir()))
      ASSERT_EQ(::lchown(e.path().c_str(), kUser, kUser), 0) << e.path();
    ASSERT_EQ(::chown(folder_.dir().c_str(), kUser, kUser), 0);
    folder_.run_through("setpriv --reuid=" + std::to_string(kUser) + " --regid=" + std::to_string(kUser) +
                        " --clear-groups ");
  }

  ScenarioFolder folder_{true, quick_folder()};
};

TEST_F(MirrorOfAnotherUser, ACalculationIsStoredAndTheUserToldThatTheMirrorWasNotUpdated) {
  const std::string mirror = folder_.mirror().string();
  struct Case {
    const char* what;
    mode_t above_mirror;   // the folder that holds the mirror's lock
    std::string refused;   // the file the message names
  };
  const Case cases[] = {
      {"its lock cannot be made", 0755, (folder_.mirror().parent_path() / "prr.lck").string()},
      {"its files cannot be written", 0777, mirror + "/5in.prr"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(::chmod(folder_.mirror().parent_path().c_str(), c.above_mirror), 0);
    const auto r = folder_.run(kNewNetworkToSave + "answer Yes\nanswer OK\nclick Form4.Command3\n" + kShow +
                               // A grid calculation is not stored in the mirror: stored without a word.
                               "select Form1.ListView1 1-R\nclick Form1.Command1\ntype Form2.Text3 Склад сырья\n"
                               "answer Yes\nclick Form2.Command3\n" + kShow);
    ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("MSGBOX Сообщение | Расчет 5-T сохранен, но его копия в папке " + mirror +
                         " не обновлена. Не удалось "),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("«" + c.refused + "»: нет прав доступа. | OK -> OK\n"), std::string::npos) << r.out;
    // Told once: the grid save said nothing.
    EXPECT_EQ(r.out.find("не обновлена", r.out.find("не обновлена") + 1), std::string::npos) << r.out;
    EXPECT_NE(listed(r.out).find("5-T"), std::string::npos);
    EXPECT_NE(listed(r.out).find("Склад сырья"), std::string::npos);
    EXPECT_GT(fs::file_size(folder_.dir() / "perform" / "5in.prr"), 0u);
    EXPECT_FALSE(fs::exists(folder_.mirror() / "5in.prr"));
    // Deleted, the mirror is told to keep its copy (it has none); the next
    // case stores 5-T anew.
    const auto deleted = folder_.run("select Form1.ListView1 5-T\nanswer Yes\nanswer OK\nclick Form1.Command5\n" + kShow);
    ASSERT_EQ(deleted.exit_code, 0) << deleted.err << deleted.out;
    EXPECT_NE(deleted.out.find("Расчет 5-T удален, но его копия в папке " + mirror + " не удалена. "), std::string::npos)
        << deleted.out;
    EXPECT_EQ(listed(deleted.out).find("5-T"), std::string::npos);
  }
}

TEST(Mirror, EveryUserOfTheComputerStartsAndStoresInItsAllUsersFolderWhoeverMadeIt) {
  // Two users, each with a program folder of their own, share the
  // computer's all-users folder, which every user may write. The first
  // makes VIRN-Dorv under one umask, the second starts and stores under the
  // other. Each replaces a file the other stored there, and clears what the
  // other's crash left: the start's copy cut short, dead locks, a save's
  // temporaries.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run a program as another user here";
  const auto object_in = [](const fs::path& file) {
    const auto bytes = dorv::try_read_bytes(file);
    return bytes ? dorv::split_lines(dorv::from_cp1251(*bytes)).at(1) : L"<missing>";
  };
  const auto without_a_box = [](const ScenarioFolder& w, const std::string& script) {
    const auto r = w.run(script);
    EXPECT_EQ(r.exit_code, 0) << r.err << r.out;
    EXPECT_EQ(r.out.find("MSGBOX Сообщение"), std::string::npos) << r.out;
  };
  const auto left_by_saves = [](const fs::path& folder) {
    std::string names;
    for (const auto& e : fs::directory_iterator(folder))
      if (dorv::testing::left_by_a_save(e.path().filename().string())) names += e.path().filename().string() + " ";
    return names;
  };
  const auto rename_2 = [](const std::string& name, const std::string& then = "") {
    return "select Form1.ListView1 2-T\nclick Form1.Command1\ntype Form4.Text3 " + name + "\nanswer Yes\n" + then +
           "click Form4.Command3\n";
  };
  for (const auto& [first_umask, second_umask] : {std::pair{"022", "077"}, std::pair{"077", "022"}}) {
    SCOPED_TRACE(std::string("VIRN-Dorv made under umask ") + first_umask);
    constexpr uid_t kFirst = 65533, kSecond = 65534;
    ScenarioFolder a(true, quick_folder()), b(true, quick_folder());
    a.use_mirror();
    b.share_mirror_of(a);
    const fs::path computer = a.mirror().parent_path();
    fs::create_directories(computer.parent_path());
    fs::permissions(computer.parent_path(), fs::perms::all | fs::perms::sticky_bit);
    for (const auto& [w, user, umask] : {std::tuple{&a, kFirst, first_umask}, std::tuple{&b, kSecond, second_umask}}) {
      ASSERT_TRUE(w->export_example());
      w->run_as_user(user, umask);
    }
    // The first user's first start stops inside its copy of perform into
    // the new mirror, its locks left; the second user's first start makes
    // the mirror instead, and stores a new network there.
    ASSERT_EQ(a.run("stop-after-save-step 2\n" + kShow).exit_code, dorv::scenario::kStoppedInSave);
    ASSERT_FALSE(fs::exists(a.mirror()));
    without_a_box(b, kSaveNewNetwork);
    EXPECT_TRUE(fs::exists(a.mirror() / "5in.prr"));
    // Each stores an example over the other's file in the mirror; a save of
    // the first stops in between with its files staged there.
    without_a_box(a, rename_2("Склад первого"));
    EXPECT_EQ(object_in(a.mirror() / "2in.prr"), L"Склад первого");
    ASSERT_EQ(a.run(rename_2("Склад", "stop-after-save-step 8\n")).exit_code, dorv::scenario::kStoppedInSave);
    ASSERT_TRUE(fs::exists(a.mirror_lock()));
    ASSERT_NE(left_by_saves(a.mirror()), "");
    without_a_box(b, rename_2("Склад второго"));
    EXPECT_EQ(object_in(a.mirror() / "2in.prr"), L"Склад второго");
    EXPECT_FALSE(fs::exists(a.mirror_lock()));
    EXPECT_EQ(left_by_saves(computer) + left_by_saves(a.mirror()), "");
  }
}

}  // namespace
