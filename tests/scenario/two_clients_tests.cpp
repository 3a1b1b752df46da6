// A register folder on a share reached by two clients that keep their kernel
// locks to themselves (two FUSE views of one folder, as sshfs, SMB mounted
// with nobrl or NFS mounted with local_lock give): a program that holds the
// register's lock through one view keeps a save through the other waiting,
// and the user is told who holds it; workstations on both views store at the
// same moments and lose nothing. Skipped, saying so, where /dev/fuse or
// bindfs cannot be had.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <set>
#include <thread>

#include "register/catalog.h"
#include "tests/scenario/scenario.h"
#include "tests/support/fuse_views.h"
#include "tests/support/lock_holder.h"

namespace {

using dorv::scenario_test::quick_folder;
using dorv::scenario_test::ScenarioFolder;
using dorv::testing::AnotherComputer;
using dorv::testing::LockTaker;
using dorv::testing::TwoViews;
namespace fs = std::filesystem;

const std::string kNewNetwork =
    "click Form1.Command2\nclick Form5.Option2\nopenfile export/sklad.ko2\nclick Form5.Command1\n"
    "type Form4.Text3 Новый склад\nanswer Yes\n";

class TwoClients : public ::testing::Test {
 protected:
  void SetUp() override {
    // Attributes and names are looked up at every use, as an NFS client
    // does at every open: what one client writes the other reads whole.
    views_ = std::make_unique<TwoViews>(quick_folder() / ("dorv_two_clients_" + std::to_string(::getpid())),
                                        "attr_timeout=0,entry_timeout=0,negative_timeout=0");
    if (!views_->ready()) GTEST_SKIP() << "no FUSE views: " << views_->why_not();
    fs::create_directories(views_->folder() / "perform");
  }
  void TearDown() override { views_.reset(); }

  // A workstation whose register is the share, through one of its views.
  std::unique_ptr<ScenarioFolder> workstation(const fs::path& view) const {
    auto w = std::make_unique<ScenarioFolder>(false, quick_folder());
    w->put("ined1", dorv::from_utf8(view.string()) + L"/\r\n");
    return w;
  }
  std::vector<dorv::reg::CatalogRecord> catalog() const {
    return dorv::reg::parse_catalog(dorv::split_lines(
        dorv::from_cp1251(dorv::try_read_bytes(views_->folder() / "prr.kat").value_or(""))));
  }

  std::unique_ptr<TwoViews> views_;
};

TEST_F(TwoClients, ASaveThroughOneViewWaitsForAHolderThroughTheOtherAndIsToldWhoHoldsIt) {
  const auto w = workstation(views_->second());
  ASSERT_TRUE(w->export_example());
  const fs::path held_as = views_->first() / "prr.lck", lock = views_->folder() / "prr.lck";
  // The workstation opens a new calculation; once it is open, a program
  // takes the register's lock through the first view, and the workstation
  // stores through the second.
  const fs::path ready = w->beside("ready"), held = w->beside("held");
  const auto save_while_held = [&](const std::string& prefix, const std::string& answers,
                                   std::unique_ptr<LockTaker>& holder) {
    fs::remove(ready);
    fs::remove(held);
    auto run = std::async(std::launch::async, [&] {
      return w->run("lock-wait 300\n" + kNewNetwork + "touch " + ready.string() + "\nawait " + held.string() + "\n" +
                    answers + "click Form4.Command3\n");
    });
    for (int k = 0; k < 3000 && !fs::exists(ready); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    holder = std::make_unique<LockTaker>(LOCK_TAKER_EXE, prefix, held_as);
    dorv::write_bytes(held, "");
    return run.get();
  };
  {
    // A program of this computer.
    std::unique_ptr<LockTaker> live;
    const auto refused = save_while_held("", "answer Cancel\nanswer OK\n", live);
    ASSERT_TRUE(live->held()) << live->answer();
    EXPECT_EQ(refused.exit_code, 0) << refused.err;
    EXPECT_NE(refused.out.find("MSGBOX Перечень расчетов | Сейчас общий перечень расчетов в папке " +
                               views_->second().string() + " изменяет программа ВИРН-Дорв на компьютере «"),
              std::string::npos)
        << refused.out;
    EXPECT_NE(refused.out.find("(процесс " + std::to_string(live->pid()) + "), с "), std::string::npos) << refused.out;
    EXPECT_NE(refused.out.find("Расчет 1-T не сохранен: перечень расчетов занят другим рабочим местом."),
              std::string::npos)
        << refused.out;
    // The holder's lock stands, and nothing was entered.
    EXPECT_TRUE(fs::exists(lock));
    EXPECT_TRUE(catalog().empty());
  }
  EXPECT_FALSE(fs::exists(lock));
  // A program of another computer, which nobody here can tell alive: waited
  // for, named with its computer, process and since when, and taken over by
  // the user's word.
  AnotherComputer far(w->beside("far"));
  if (far.prefix().empty()) GTEST_SKIP() << far.why_not();
  std::unique_ptr<LockTaker> live;
  const auto saved = save_while_held(far.prefix(), "answer No\nanswer Yes\n", live);
  ASSERT_TRUE(live->held()) << live->answer();
  EXPECT_EQ(saved.exit_code, 0) << saved.err;
  for (const std::string& part :
       {" общий перечень расчетов в папке " + views_->second().string() +
            " занимает программа ВИРН-Дорв на компьютере «far-station» (процесс " + std::to_string(live->pid()) + ").",
        std::string("Отсюда нельзя узнать, работает ли еще эта программа."),
        std::string(" | Yes/No/Cancel -> No"), std::string(" | Yes/No/Cancel -> Yes")})
    EXPECT_NE(saved.out.find(part), std::string::npos) << part << "\n" << saved.out;
  ASSERT_EQ(catalog().size(), 1u);
  EXPECT_EQ(catalog().front().object, L"Новый склад");
  EXPECT_FALSE(fs::exists(lock));
}

TEST_F(TwoClients, WorkstationsOnBothViewsStoringAtTheSameMomentsLoseNothing) {
  constexpr int kStations = 4, kRounds = 10;
  dorv::write_bytes(views_->folder() / "prr.kat", "");
  std::vector<std::unique_ptr<ScenarioFolder>> stations;
  for (int k = 0; k < kStations; ++k) {
    stations.push_back(workstation(k % 2 ? views_->second() : views_->first()));
    ASSERT_TRUE(stations.back()->export_example());
  }
  const fs::path sync = stations.front()->beside("sync");
  fs::create_directories(sync);
  // Each round every station starts a new calculation, and all store it at
  // once when all are ready.
  const auto script = [&](int me) {
    std::string s;
    for (int round = 1; round <= kRounds; ++round) {
      const std::string r = std::to_string(round);
      s += kNewNetwork.substr(0, kNewNetwork.find("type Form4.Text3")) + "type Form4.Text3 w" + std::to_string(me) +
           "-" + r + "\nanswer Yes\n";
      s += "touch " + (sync / (std::to_string(me) + "-" + r)).string() + "\n";
      for (int other = 0; other < kStations; ++other)
        if (other != me) s += "await " + (sync / (std::to_string(other) + "-" + r)).string() + "\n";
      s += "click Form4.Command3\n";
    }
    return s;
  };
  std::vector<std::future<ScenarioFolder::Result>> runs;
  for (int k = 0; k < kStations; ++k)
    runs.push_back(std::async(std::launch::async, [&, k] { return stations[k]->run(script(k)); }));
  for (auto& run : runs) {
    const auto r = run.get();
    EXPECT_EQ(r.exit_code, 0) << r.err << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
    // No lock box, no refusal: each waited for the others a moment.
    EXPECT_EQ(r.out.find("MSGBOX Перечень расчетов"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("не сохранен"), std::string::npos) << r.out;
  }
  std::set<std::wstring> objects;
  std::set<long long> numbers;
  for (const auto& record : catalog()) {
    objects.insert(record.object);
    const long long n = dorv::reg::calc_number(record.id);
    numbers.insert(n);
    // The calculation stored under its number is the one its record names.
    EXPECT_NE(dorv::from_cp1251(dorv::try_read_bytes(views_->folder() / "perform" / (std::to_string(n) + "in.prr"))
                                    .value_or(""))
                  .find(record.object),
              std::wstring::npos)
        << n;
  }
  const int kept = static_cast<int>(std::min(objects.size(), numbers.size()));
  RecordProperty("saves_lost", kStations * kRounds - kept);
  EXPECT_EQ(objects.size(), static_cast<std::size_t>(kStations * kRounds));
  EXPECT_EQ(numbers.size(), static_cast<std::size_t>(kStations * kRounds));
  EXPECT_FALSE(fs::exists(views_->folder() / "prr.lck"));
}

}  // namespace
