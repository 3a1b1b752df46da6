// Two workstations on one shared register folder (ined1), each a run of
// dorv-scenario in its own program folder, doing the same thing at the same
// moment round after round: new calculations stored, and stored ones renamed.
// Nothing one of them stores may be lost or overwritten by the other. The
// folders lie in memory (quick_folder), as quick as a shared folder on the
// network.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <set>

#include "register/catalog.h"
#include "storage/lock_liveness.h"
#include "tests/scenario/runner.h"
#include "tests/scenario/scenario.h"
#include "tests/support/lock_holder.h"

namespace {

using dorv::scenario_test::quick_folder;
using dorv::scenario_test::ScenarioFolder;
namespace fs = std::filesystem;

class SharedRegister : public ::testing::Test {
 protected:
  void SetUp() override {
    shared_ = a_.dir().parent_path() / "shared";
    sync_ = a_.dir().parent_path() / "sync";
    fs::create_directories(shared_ / "perform");
    fs::create_directories(sync_);
    for (const ScenarioFolder* w : {&a_, &b_}) w->put("ined1", dorv::from_utf8(shared_.string()) + L"/\r\n");
  }
  void TearDown() override { fs::remove_all(shared_); }

  void put_shared(const std::string& name, std::wstring_view text) const {
    dorv::write_bytes(shared_ / name, dorv::to_cp1251(text));
  }
  std::vector<dorv::reg::CatalogRecord> catalog() const {
    return dorv::reg::parse_catalog(
        dorv::split_lines(dorv::from_cp1251(dorv::try_read_bytes(shared_ / "prr.kat").value_or(""))));
  }

  // Both workstations act out their scripts at once; a round's steps wait
  // for the other workstation at the points named "meet NAME".
  void run_both(const std::string& a_script, const std::string& b_script) {
    const auto script_of = [this](const std::string& text, const char* me, const char* other) {
      std::string out;
      std::istringstream in(text);
      for (std::string line; std::getline(in, line);) {
        if (line.rfind("meet ", 0) == 0) {
          const std::string name = line.substr(5);
          out += "touch " + (sync_ / (std::string(me) + name)).string() + "\n";
          out += "await " + (sync_ / (std::string(other) + name)).string() + "\n";
        } else {
          out += line + "\n";
        }
      }
      return out;
    };
    auto first = std::async(std::launch::async, [&] { return a_.run(script_of(a_script, "a-", "b-")); });
    auto second = std::async(std::launch::async, [&] { return b_.run(script_of(b_script, "b-", "a-")); });
    const auto ra = first.get(), rb = second.get();
    EXPECT_EQ(ra.exit_code, 0) << ra.err << ra.out.substr(ra.out.size() > 2000 ? ra.out.size() - 2000 : 0);
    EXPECT_EQ(rb.exit_code, 0) << rb.err << rb.out.substr(rb.out.size() > 2000 ? rb.out.size() - 2000 : 0);
    EXPECT_EQ(ra.err + rb.err, "");
  }

  ScenarioFolder a_{false, quick_folder()}, b_{false, quick_folder()};
  fs::path shared_, sync_;
};

// A workstation's first start with ined1 naming a new shared folder: the
// folder gets its perform as the program folder does, the examples go
// there, and only those whose files are there are listed.
TEST(NewSharedRegister, GetsItsPerformAndListsOnlyTheExamplesWhoseFilesAreThere) {
  struct Case {
    const char* what;
    bool folder_at_3res;  // a folder stands where an example's report goes
  };
  for (const Case c : {Case{"every file written", false}, Case{"an example's report not written", true}}) {
    SCOPED_TRACE(c.what);
    ScenarioFolder folder(true, quick_folder());
    const fs::path shared = folder.beside("shared");
    fs::create_directories(shared);
    if (c.folder_at_3res) fs::create_directories(shared / "perform" / "3res.prr");
    folder.put("ined1", dorv::from_utf8(shared.string()) + L"/\r\n");
    const auto r = folder.run(std::string(c.folder_at_3res ? "answer OK\n" : "") + "show Form1.ListView1\n" +
                              "click Form1.Command2\nclick Form5.Command1\n");
    EXPECT_EQ(r.exit_code, 0) << r.err << r.out;
    std::string expected = "Form1.ListView1 =\n"
                           "    1-R | 17/05-1 | Склад готовой продукции\n"
                           "    2-T | 18/02 | Торговый центр «Северный»\n";
    if (!c.folder_at_3res) expected += "    3-R | 21/11 | Административное здание\n";
    expected += "    4-R | 22/04 | Склад\n";
    if (c.folder_at_3res)
      expected = "MSGBOX Сообщение | Примеры расчетов записаны не все:\\nНе удалось записать файл «" +
                 (shared / "perform" / "3res.prr").string() + "»: на этом месте находится папка. | OK -> OK\n" +
                 expected;
    EXPECT_EQ(r.out, expected + "END\n");
    EXPECT_TRUE(fs::exists(shared / "perform" / "1in.prr"));
    // "Новый расчет" holds its number in the shared folder.
    EXPECT_TRUE(fs::exists(shared / "perform" / "5in.prr"));
    fs::remove_all(shared);
  }
}

TEST_F(SharedRegister, NewCalculationsStoredAtTheSameMomentAllKeepTheirNumbersAndFiles) {
  constexpr int kRounds = 50;
  put_shared("prr.kat", L"");
  ASSERT_TRUE(a_.export_example());
  ASSERT_TRUE(b_.export_example());
  const auto script = [](const std::string& me) {
    std::string s;
    for (int k = 1; k <= kRounds; ++k) {
      const std::string round = std::to_string(k);
      s += "meet new" + round + "\nclick Form1.Command2\nclick Form5.Option2\nopenfile export/sklad.ko2\n"
           "click Form5.Command1\ntype Form4.Text3 " + me + round + "\nanswer Yes\n"
           "meet save" + round + "\nclick Form4.Command3\n";
    }
    return s;
  };
  run_both(script("a"), script("b"));

  // Every save kept: one record per calculation, each under its own number,
  // and that number's stored data file is the one its record names.
  const auto records = catalog();
  std::set<std::wstring> objects;
  std::set<long long> numbers;
  for (const auto& r : records) {
    objects.insert(r.object);
    numbers.insert(dorv::reg::calc_number(r.id));
    EXPECT_TRUE(fs::file_size(shared_ / "perform" / (std::to_string(dorv::reg::calc_number(r.id)) + "in.prr")) > 0)
        << dorv::to_utf8(r.id);
  }
  const std::size_t kept = std::min(objects.size(), numbers.size());
  RecordProperty("saves_lost", static_cast<int>(2 * kRounds - kept));
  EXPECT_EQ(records.size(), 2u * kRounds);
  EXPECT_EQ(objects.size(), 2u * kRounds);
  EXPECT_EQ(numbers.size(), 2u * kRounds);
  EXPECT_EQ(dorv::from_cp1251(dorv::try_read_bytes(shared_ / "ined").value_or("")),
            L" " + std::to_wstring(2 * kRounds) + L"\r\n");
  EXPECT_FALSE(fs::exists(shared_ / "prr.lck"));
}

TEST_F(SharedRegister, CalculationsRenamedAtTheSameMomentAllKeepTheirNewNames) {
  constexpr int kRounds = 40;
  // Grid calculations 1 to 80: the first workstation renames the odd ones,
  // the second the even ones, one each per round.
  const std::wstring input = dorv::from_cp1251(dorv::read_bytes(fs::path(DORV_EXAMPLES_DIR) / "1in.prr"));
  const std::string report = dorv::read_bytes(fs::path(DORV_EXAMPLES_DIR) / "1res.prr");
  std::wstring kat;
  for (int n = 1; n <= 2 * kRounds; ++n) {
    const std::wstring id = L" " + std::to_wstring(n) + L"-R";
    put_shared("perform/" + std::to_string(n) + "in.prr", id + input.substr(input.find(L"\r\n")));
    dorv::write_bytes(shared_ / "perform" / (std::to_string(n) + "res.prr"), report);
    kat += id + L"\r\n17/05-1\r\nСклад готовой продукции\r\n";
  }
  put_shared("prr.kat", kat);
  put_shared("ined", L" 80\r\n");
  const auto script = [](int parity, const std::string& me) {
    std::string s;
    for (int k = 1; k <= kRounds; ++k) {
      const std::string round = std::to_string(k);
      s += "select Form1.ListView1 " + std::to_string(2 * k - 1 + parity) + "-R\nclick Form1.Command1\n"
           "type Form2.Text3 " + me + round + "\nanswer Yes\nmeet rename" + round + "\nclick Form2.Command3\n";
    }
    return s;
  };
  run_both(script(0, "a"), script(1, "b"));

  const auto records = catalog();
  std::map<long long, std::wstring> names;
  for (const auto& r : records) names[dorv::reg::calc_number(r.id)] = r.object;
  int lost = 0;
  for (int n = 1; n <= 2 * kRounds; ++n) {
    const std::wstring expected = (n % 2 ? L"a" : L"b") + std::to_wstring((n + 1) / 2);
    if (names[n] != expected) ++lost;
    EXPECT_EQ(names[n], expected) << n;
  }
  RecordProperty("renames_lost", lost);
  EXPECT_EQ(records.size(), 2u * kRounds);
}

TEST_F(SharedRegister, AWorkstationNotYetUpdatedHoldsTheRegisterUntilItsProgramIsGone) {
  // A workstation still on an earlier version holds the shared register: its
  // lock file, made exclusively, says "host pid" (and a token, in the
  // version after the earliest) and nothing more, and it keeps no kernel
  // lock. It is a live lock while that process runs here: waited for, and
  // never offered for a take-over.
  put_shared("prr.kat", L"");
  ASSERT_TRUE(a_.export_example());
  using dorv::testing::EarlierVersion;
  for (const auto version : {EarlierVersion::Earliest, EarlierVersion::EarliestWithToken}) {
    SCOPED_TRACE(version == EarlierVersion::Earliest ? "host pid" : "host pid, token");
    dorv::testing::LockHeldByAnotherProcess old(shared_ / "prr.lck", "", version);
    ASSERT_TRUE(old.held());
    const std::string text = dorv::read_bytes(shared_ / "prr.lck");
    const auto begin = std::chrono::steady_clock::now();
    // Asked wherever the start needs the register, and at the new number.
    const auto waited =
        a_.run("lock-wait 300\nanswer Cancel\nanswer Cancel\nanswer Cancel\nclick Form1.Command2\n");
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(300));
    EXPECT_EQ(waited.exit_code, 0) << waited.err << waited.out;
    EXPECT_NE(waited.out.find("Сейчас общий перечень расчетов в папке " + shared_.string() +
                              " изменяет программа ВИРН-Дорв на компьютере «" + text.substr(0, text.find(' ')) +
                              "» (процесс " + std::to_string(old.pid()) + "), с "),
              std::string::npos)
        << waited.out;
    EXPECT_EQ(waited.out.find("Снять блокировку?"), std::string::npos) << waited.out;
    EXPECT_EQ(waited.out.find("Form5"), std::string::npos) << "a number was given under the other's lock";
    EXPECT_EQ(dorv::read_bytes(shared_ / "prr.lck"), text);
    // Its program gone (the file stays, as a crash leaves it): taken over at
    // once, without a box.
    old.let_go();
    const auto stored = a_.run(
        "click Form1.Command2\nclick Form5.Option2\nopenfile export/sklad.ko2\nclick Form5.Command1\n"
        "type Form4.Text3 Склад\nanswer Yes\nclick Form4.Command3\n");
    EXPECT_EQ(stored.exit_code, 0) << stored.err;
    EXPECT_EQ(stored.out.find("MSGBOX Перечень расчетов"), std::string::npos) << stored.out;
    EXPECT_FALSE(fs::exists(shared_ / "prr.lck"));
  }
  EXPECT_EQ(catalog().size(), 2u);
}

TEST_F(SharedRegister, DeadBreakLocksLeftByCrashesBlockNeitherTheStartNorASave) {
  // Left by programs of this computer that ended: the register's lock, the
  // break lock of one that crashed while it took it over, and the break
  // lock's break lock of one that crashed while it took that one over.
  put_shared("prr.kat", L"");
  ASSERT_TRUE(a_.export_example());
  dorv::ProcessIdentity gone = dorv::this_process();
  gone.pid = dorv::testing::ended_process();
  const std::string dead = dorv::holder_text(gone, "0123456789abcdef0123456789abcdef", std::time(nullptr) - 60);
  const char* const left[] = {"prr.lck", "prr.lck.break", "prr.lck.break.break"};
  for (const int run : {1, 2}) {
    SCOPED_TRACE(run == 1 ? "the start" : "a save");
    for (const char* name : left) dorv::write_bytes(shared_ / name, dead);
    const auto done = run == 1 ? a_.run("show Form1.ListView1\n")
                               : a_.run("click Form1.Command2\nclick Form5.Option2\nopenfile export/sklad.ko2\n"
                                        "click Form5.Command1\ntype Form4.Text3 Склад\nanswer Yes\n"
                                        "click Form4.Command3\n");
    EXPECT_EQ(done.exit_code, 0) << done.err;
    EXPECT_EQ(done.out.find("MSGBOX Перечень расчетов"), std::string::npos) << done.out;
    for (const char* name : left) EXPECT_FALSE(fs::exists(shared_ / name)) << name;
  }
  EXPECT_EQ(catalog().size(), 1u);
}

TEST(GroupRegister, AMemberFinishesTheCreatorsCutSaveOrIsToldWhyNot) {
  // A register that a group shares (its folder setgid, the group's to
  // write). Its creator's first start makes perform under umask 077, by
  // this version or by an earlier one (which left it as mkdir made it); a
  // save of theirs is stopped with 3in.prr in place and 3res.prr not yet.
  // Another member starts next.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run a program as another user here";
  const auto line_of_3 = [](const std::string& out) {
    const std::string list = out.substr(out.rfind("Form1.ListView1 ="));
    const auto at = list.find("3-R");
    return at == std::string::npos ? std::string() : list.substr(at, list.find('\n', at) - at);
  };
  const std::string kOpen3 = "select Form1.ListView1 3-R\nclick Form1.Command1\n";
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "perform made by an earlier version" : "perform made by this version");
    ScenarioFolder creator(true, quick_folder()), member(false, quick_folder());
    const fs::path shared = creator.beside("shared");
    fs::create_directories(shared);
    ASSERT_EQ(::chown(shared.c_str(), 0, 4242), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 02770), 0);
    for (const ScenarioFolder* w : {&creator, &member}) w->put("ined1", dorv::from_utf8(shared.string()) + L"/\r\n");
    creator.run_as_user(65533, "077", "4242");
    member.run_as_user(65534, "022", "4242");
    ASSERT_EQ(creator.run("show Form1\n").exit_code, 0);
    const auto cut = creator.run(kOpen3 + "type Form2.Text3 Новое здание\nanswer Yes\nclick Form2.Command1\n"
                                          "answer Yes\nstop-after-save-step 5\nclick Form2.Command3\n");
    ASSERT_EQ(cut.exit_code, dorv::scenario::kStoppedInSave) << cut.err << cut.out;
    const fs::path perform = shared / "perform";
    if (earlier) {
      // As mkdir made it under that umask.
      ASSERT_EQ(::chmod(perform.c_str(), 02700), 0);
    }
    if (!earlier) {
      // The member finishes it without a word, and opens it.
      const auto start = member.run("show Form1.ListView1\n" + kOpen3 + "show Form2\n");
      EXPECT_EQ(start.exit_code, 0) << start.err << start.out;
      EXPECT_EQ(start.out.find("MSGBOX"), std::string::npos) << start.out;
      EXPECT_EQ(line_of_3(start.out), "3-R | 21/11 | Новое здание");
      EXPECT_NE(start.out.find("Form2 = shown"), std::string::npos) << start.out;
      continue;
    }
    // The member cannot look into it: told so at the start, and at the
    // opening the file is told as out of reach, not as missing.
    const auto start = member.run("answer OK\nshow Form1.ListView1\nanswer OK\n" + kOpen3);
    EXPECT_EQ(start.exit_code, 0) << start.err << start.out;
    EXPECT_NE(start.out.find("MSGBOX Сообщение | Не удалось прочитать папку «" + perform.string() +
                             "»: нет прав доступа. Сохранение, прерванное сбоем, если оно осталось в этой папке, не "
                             "удается завершить. | OK -> OK\n"),
              std::string::npos)
        << start.out;
    EXPECT_NE(start.out.find("MSGBOX Сообщение | Расчет 3-R не открыт. Не удалось прочитать файл «" +
                             (perform / "3in.prr").string() + "»: нет прав доступа. | OK -> OK\n"),
              std::string::npos)
        << start.out;
    // The creator's next start opens the folder as it is made now, and
    // finishes the save; then the member starts without a word.
    const auto again = creator.run("show Form1.ListView1\n");
    EXPECT_EQ(again.out.find("MSGBOX"), std::string::npos) << again.out;
    EXPECT_EQ(fs::status(perform).permissions() & fs::perms::group_all, fs::perms::group_all);
    const auto after = member.run("show Form1.ListView1\n");
    EXPECT_EQ(after.out.find("MSGBOX"), std::string::npos) << after.out;
    EXPECT_EQ(line_of_3(after.out), "3-R | 21/11 | Новое здание");
  }
}

}  // namespace
