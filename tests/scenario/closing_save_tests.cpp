// Closing a changed, computed calculation whose save does not happen: the
// user gave up waiting for a register another workstation holds, or another
// workstation took over the lock this one saved under. The form stays open
// with its changed object and its results; "Да" saves once the register is
// free, "Нет" leaves without saving. Both calculation forms, on a register
// shared through ined1.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "tests/scenario/scenario.h"
#include "tests/support/fuse_views.h"
#include "tests/support/left_by_a_save.h"
#include "tests/support/lock_holder.h"

namespace {

using dorv::scenario_test::quick_folder;
using dorv::scenario_test::ScenarioFolder;
using dorv::testing::AnotherComputer;
using dorv::testing::LockHeldByAnotherProcess;
using dorv::testing::TwoViews;
namespace fs = std::filesystem;

// One calculation form's road: a calculation opened or made, its object
// renamed, "Пуск"; then what the form shows of it.
struct FormRoad {
  const char* form;
  const char* number;
  std::string open_and_run;
  const char* contract;
  const char* stored_before;  // its line in the list before the save; empty: none
};

// How a refusal to save ends, in the transcript: nothing stored changed,
// the form stays open, and what the user may do.
const std::string kKeptOpen =
    "\\nСохраненные ранее файлы расчета и перечень расчетов не изменены. Расчет остается открытым со всеми "
    "исходными данными и результатами: его можно сохранить позже еще раз («ВЫХОД», затем «Да») или закрыть без "
    "сохранения («ВЫХОД», затем «Нет»).";

const FormRoad kGrid{"Form2", "3-R",
                     "select Form1.ListView1 3-R\nclick Form1.Command1\ntype Form2.Text3 Новое здание\n"
                     "answer Yes\nclick Form2.Command1\n",
                     "21/11", "3-R | 21/11 | Административное здание"};
const FormRoad kNetwork{"Form4", "5-T",
                        "click Form1.Command2\nclick Form5.Option2\nopenfile export/sklad.ko2\nclick Form5.Command1\n"
                        "type Form4.Text3 Новое здание\nclick Form4.Command1\n",
                        "24/07", ""};

class ClosingSave : public ::testing::Test {
 protected:
  // A workstation of its own for each case, on a shared register of its
  // own (beside it, or the folder named) that holds the examples.
  void fresh_workstation(const fs::path& shared = {}) {
    w_ = std::make_unique<ScenarioFolder>(true, quick_folder());
    shared_ = shared.empty() ? w_->beside("shared") : shared;
    fs::create_directories(shared_);
    w_->put("ined1", dorv::from_utf8(shared_.string()) + L"/\r\n");
    ASSERT_TRUE(w_->export_example());
    // The first start unpacks the examples into the shared register.
    ASSERT_EQ(w_->run("show Form1\n").exit_code, 0);
  }

  fs::path sync(const std::string& name) const { return w_->beside(name); }
  // Runs the script while `meanwhile` acts at its meeting points: `reached`
  // waits for the run to touch a file, false when the run ended first.
  using Reached = std::function<bool(const fs::path&)>;
  ScenarioFolder::Result run_with(const std::string& script, const std::function<void(const Reached&)>& meanwhile) {
    auto run = std::async(std::launch::async, [&] { return w_->run(script); });
    meanwhile([&run](const fs::path& file) {
      while (!fs::exists(file))
        if (run.wait_for(std::chrono::milliseconds(5)) == std::future_status::ready) return false;
      return true;
    });
    return run.get();
  }
  // The script once the save did not happen: the form as it stays, then,
  // once the other program has let the register go, closed again with
  // `answer`, and the list.
  std::string closing_again(const FormRoad& road, const std::string& answer) const {
    const std::string form = road.form;
    return "show " + form + "\nshow " + form + ".Text3\nshow " + form + ".Text5(0)\n" + "touch " +
           sync("told").string() + "\nawait " + sync("freed").string() + "\nanswer " + answer + "\nclick " + form +
           ".Command3\nshow " + form + "\nshow Form1.ListView1\n";
  }
  // The other program lets the register go once the user was told: it
  // ends, and its lock file goes.
  void let_go_once_told(const Reached& reached, LockHeldByAnotherProcess& holder) const {
    if (!reached(sync("told"))) return;
    holder.let_go();
    fs::remove(shared_ / "prr.lck");
    dorv::write_bytes(sync("freed"), "");
  }
  // The lines of a form's state the transcript shows while it stays open.
  static std::string kept_lines(const FormRoad& road, const std::string& results) {
    return std::string(road.form) + " = shown\n" + road.form + ".Text3 = Новое здание\n" + results;
  }
  static std::string results_shown(const std::string& out, const FormRoad& road) {
    const std::string head = std::string(road.form) + ".Text5(0) = ";
    const std::size_t at = out.find(head);
    return at == std::string::npos ? "<none>" : out.substr(at, out.find('\n', at) + 1 - at);
  }

  // The calculation's line in the list the transcript shows last; empty
  // when it is not listed.
  static std::string listed_line(const std::string& out, const FormRoad& road) {
    const std::size_t shown = out.rfind("Form1.ListView1 =\n");
    if (shown == std::string::npos) return "<no list>";
    const std::string list = out.substr(shown);
    const std::size_t at = list.find(std::string(" ") + road.number + " | ");
    return at == std::string::npos ? "" : list.substr(at + 1, list.find('\n', at) - at - 1);
  }

  std::unique_ptr<ScenarioFolder> w_;
  fs::path shared_;
};

// The busy box's «Отмена» gives up this save, not the work.
TEST_F(ClosingSave, GivingUpTheBusyRegisterKeepsTheFormOpenUntilTheUserSavesOrLeaves) {
  for (const FormRoad* road : {&kGrid, &kNetwork})
    for (const bool save_again : {true, false}) {
      SCOPED_TRACE(std::string(road->form) + (save_again ? ", saved again" : ", left unsaved"));
      fresh_workstation();
      const std::string form = road->form;
      const std::string script = "lock-wait 50\n" + road->open_and_run + "show " + form + ".Text5(0)\n" +
                                 "touch " + sync("ran").string() + "\nawait " + sync("held").string() + "\n" +
                                 "answer Yes\nanswer Cancel\nanswer OK\nclick " + form + ".Command3\n" +
                                 closing_again(*road, save_again ? "Yes" : "No");
      std::unique_ptr<LockHeldByAnotherProcess> holder;
      const auto r = run_with(script, [&](const Reached& reached) {
        // A live program of this computer holds the register once the run is done.
        if (!reached(sync("ran"))) return;
        holder = std::make_unique<LockHeldByAnotherProcess>(shared_ / "prr.lck");
        dorv::write_bytes(sync("held"), "");
        let_go_once_told(reached, *holder);
      });
      ASSERT_TRUE(holder && holder->held()) << r.err << r.out;
      EXPECT_EQ(r.exit_code, 0) << r.err << r.out;
      const std::string results = results_shown(r.out, *road);
      EXPECT_NE(results, std::string(road->form) + ".Text5(0) = \n");
      for (const std::string& part :
           {std::string(" изменяет программа ВИРН-Дорв на компьютере «other-host» (процесс 4242), с "),
            std::string(" | Retry/Cancel -> Cancel\nMSGBOX Сообщение | Расчет ") + road->number +
                " не сохранен: перечень расчетов занят другим рабочим местом." + kKeptOpen + " | OK -> OK\n" +
                kept_lines(*road, results),
            std::string(road->form) + " = not loaded\n"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
      EXPECT_EQ(listed_line(r.out, *road), save_again ? std::string(road->number) + " | " + road->contract +
                                                         " | Новое здание"
                                                   : road->stored_before);
    }
}

// Another workstation's user took over the lock this one saved under (it
// judged this workstation gone): this one stops before its save is
// decided, says so, and keeps its form open; saved again once the register
// is free.
TEST_F(ClosingSave, AHolderWhoseLockWasTakenOverIsToldAndKeepsItsFormOpen) {
  for (const FormRoad* road : {&kGrid, &kNetwork}) {
    SCOPED_TRACE(road->form);
    fresh_workstation();
    const std::string form = road->form;
    const std::string script = road->open_and_run + "show " + form + ".Text5(0)\n" +
                               "pause-after-save-step 1 " + sync("taking").string() + " " + sync("taken").string() +
                               "\nanswer Yes\nanswer OK\nclick " + form + ".Command3\n" + closing_again(*road, "Yes");
    std::unique_ptr<LockHeldByAnotherProcess> taker;
    const auto r = run_with(script, [&](const Reached& reached) {
      // In the middle of the save the lock file goes, as a take-over removes
      // it, and another workstation's program holds the register.
      if (!reached(sync("taking"))) return;
      fs::remove(shared_ / "prr.lck");
      taker = std::make_unique<LockHeldByAnotherProcess>(shared_ / "prr.lck", "far-station 77");
      dorv::write_bytes(sync("taken"), "");
      if (!reached(sync("told"))) return;
      // Its lock stands, the save's temporaries are gone.
      EXPECT_EQ(dorv::try_read_bytes(shared_ / "prr.lck").value_or("").rfind("far-station 77\r\n", 0), 0u);
      for (const auto& e : fs::directory_iterator(shared_ / "perform"))
        EXPECT_FALSE(dorv::testing::left_by_a_save(e.path().filename().string())) << e.path();
      let_go_once_told(reached, *taker);
    });
    ASSERT_TRUE(taker && taker->held()) << r.err << r.out;
    EXPECT_EQ(r.exit_code, 0) << r.err << r.out;
    const std::string results = results_shown(r.out, *road);
    const std::string told = std::string("MSGBOX Сообщение | Расчет ") + road->number +
                             " не сохранен: пока он сохранялся, другое рабочее место сняло блокировку перечня "
                             "расчетов, которую держала эта программа.\\nФайл блокировки: " +
                             (shared_ / "prr.lck").string() +
                             "." + kKeptOpen + " | OK -> OK\n";
    for (const std::string& part : {told + kept_lines(*road, results), std::string(road->form) + " = not loaded\n"})
      EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
    EXPECT_EQ(listed_line(r.out, *road), std::string(road->number) + " | " + road->contract + " | Новое здание");
  }
}

// The same through the busy box of another workstation: while this one (a
// computer nobody there can tell alive, on a share whose kernel locks stay
// on each client) saves, the other's user answers «Да» to take its lock
// over and stores a calculation of its own. This one is told, keeps its
// form, and saves once the register is free.
TEST_F(ClosingSave, AWorkstationWhoseLockAnotherTookOverThroughTheBoxIsToldAndKeepsItsForm) {
  const TwoViews views(quick_folder() / ("dorv_closing_views_" + std::to_string(::getpid())),
                       "attr_timeout=0,entry_timeout=0,negative_timeout=0");
  if (!views.ready()) GTEST_SKIP() << "no FUSE views: " << views.why_not();
  fresh_workstation(views.first());
  AnotherComputer far(w_->beside("far"));
  if (far.prefix().empty()) GTEST_SKIP() << far.why_not();
  w_->run_through(far.prefix());
  ScenarioFolder other(false, quick_folder());
  other.put("ined1", dorv::from_utf8(views.second().string()) + L"/\r\n");
  const std::string script = kGrid.open_and_run + "show Form2.Text5(0)\npause-after-save-step 1 " +
                             sync("taking").string() + " " + sync("taken").string() +
                             "\nanswer Yes\nanswer OK\nclick Form2.Command3\n" + closing_again(kGrid, "Yes");
  ScenarioFolder::Result taker;
  const auto r = run_with(script, [&](const Reached& reached) {
    if (!reached(sync("taking"))) return;
    // The other workstation renames 1-R: its box offers the lock, «Да».
    taker = other.run("lock-wait 50\nanswer Yes\nanswer Yes\nselect Form1.ListView1 1-R\nclick Form1.Command1\n"
                      "type Form2.Text3 Склад другого места\nclick Form2.Command3\nshow Form1.ListView1\n");
    dorv::write_bytes(sync("taken"), "");
    if (!reached(sync("told"))) return;
    dorv::write_bytes(sync("freed"), "");
  });
  EXPECT_EQ(taker.exit_code, 0) << taker.err << taker.out;
  for (const std::string& part : {std::string(" занимает программа ВИРН-Дорв на компьютере «far-station»"),
                                  std::string("Снять блокировку? «Да» — снять и продолжить"),
                                  std::string("| Yes/No/Cancel -> Yes\n"),
                                  std::string("    1-R | 17/05-1 | Склад другого места\n")})
    EXPECT_NE(taker.out.find(part), std::string::npos) << part << "\n" << taker.out;
  EXPECT_EQ(r.exit_code, 0) << r.err << r.out;
  const std::string told = "MSGBOX Сообщение | Расчет 3-R не сохранен: пока он сохранялся, другое рабочее место "
                           "сняло блокировку перечня расчетов, которую держала эта программа.\\nФайл блокировки: " +
                           (shared_ / "prr.lck").string() + ".\\n";
  for (const std::string& part : {told, kept_lines(kGrid, results_shown(r.out, kGrid)), std::string("Form2 = not loaded\n"),
                                  std::string("    1-R | 17/05-1 | Склад другого места\n")})
    EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
  EXPECT_EQ(listed_line(r.out, kGrid), "3-R | 21/11 | Новое здание");
}

}  // namespace
