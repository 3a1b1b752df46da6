// A new arbitrary-configuration calculation through the whole program: the
// export comes from netexport, the register imports it, Form4 loads it and
// the calculation is stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "tests/scenario/scenario.h"
#include "tests/support/system_call_faults.h"

namespace {

using dorv::scenario_test::ScenarioFolder;
namespace fs = std::filesystem;

// Acts out scripts/NAME.txt and compares what it shows with NAME.out.
void expect_transcript(const ScenarioFolder& folder, const std::string& name) {
  const auto r = folder.run_file(fs::path(DORV_SCRIPTS_DIR) / (name + ".txt"));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, dorv::read_bytes(fs::path(DORV_SCRIPTS_DIR) / (name + ".out")));
  EXPECT_EQ(r.err, "");
}

// Acts out a script that shows Form4's layout more than once, and expects
// every layout it shows to be the first one; returns that one.
std::string expect_repeated_layout(const ScenarioFolder& folder, const std::string& name) {
  const auto r = folder.run_file(fs::path(DORV_SCRIPTS_DIR) / (name + ".txt"));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, dorv::read_bytes(fs::path(DORV_SCRIPTS_DIR) / (name + ".out")));
  const std::string first = r.out.substr(0, r.out.find("Form4 layout =", 1));
  EXPECT_EQ(r.out.substr(first.size()), first + "END\n");
  return first;
}

}  // namespace

TEST(ArbitraryScenario, NewCalculationFromANetexportExportIsImportedAndStored) {
  ScenarioFolder folder;
  ASSERT_TRUE(folder.export_example());
  const auto r = folder.run_file(fs::path(DORV_SCRIPTS_DIR) / "arbitrary.txt");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, dorv::read_bytes(fs::path(DORV_SCRIPTS_DIR) / "arbitrary.out"));
  EXPECT_EQ(r.err, "");
  // Stored as calculation 5: the network data file is the export's body.
  const std::wstring exported = folder.get("export/sklad.ko2");
  const std::wstring body = exported.substr(exported.find(L"24/07"));
  EXPECT_EQ(folder.get("perform/5in.prr"), body);
  EXPECT_EQ(folder.get("perform/5.kms"), folder.get("export/sklad.kms"));
  EXPECT_NE(folder.get("prr.kat").find(L"5-T\r\n24/07\r\nСклад «Восток»\r\n"), std::wstring::npos);
  EXPECT_FALSE(folder.has("rezult.ko2"));
}

TEST(ArbitraryScenario, NewCalculationIsComputedStoredAndReopenedWithItsResults) {
  ScenarioFolder folder;
  ASSERT_TRUE(folder.export_example());
  const auto r = folder.run_file(fs::path(DORV_SCRIPTS_DIR) / "arbitrary_run.txt");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, dorv::read_bytes(fs::path(DORV_SCRIPTS_DIR) / "arbitrary_run.out"));
  EXPECT_EQ(r.err, "");
  // The stored calculation carries the run: its record ends with the
  // results, its report is the run's.
  const std::wstring record = folder.get("perform/5in.prr");
  EXPECT_NE(record.find(L"#####4\r\n 12.42\r\n 29.43\r\n 29.43\r\n1\r\n2\r\n"), std::wstring::npos);
  const std::wstring report = folder.get("perform/5res.prr");
  EXPECT_EQ(report.substr(0, report.find(L"\r\n")), L"          Программа ВИРН-Дорв 5.4.0");
  EXPECT_NE(report.find(L"*          Расход секции                         -  12.42 л/с"), std::wstring::npos);
}

TEST(ArbitraryScenario, AKFactorLongerThanAnyNumberIsRefusedAsTooLarge) {
  ScenarioFolder folder;
  ASSERT_TRUE(folder.export_example());
  expect_transcript(folder, "arbitrary_too_large");
  EXPECT_FALSE(folder.has("perform/5in.prr"));
}

TEST(ArbitraryScenario, AValveTypeNameOnASectionTakesTheSectionsSize) {
  ScenarioFolder folder;
  std::string description = dorv::read_bytes(NETEXPORT_EXAMPLE);
  const std::string valve = "0.0019 (УУСЗ-65)";
  description.replace(description.find(valve), valve.size(), "Узел управления спринклерный водозаполненный");
  ASSERT_TRUE(folder.export_example(description));
  expect_transcript(folder, "arbitrary_valve_name");
}

// "Рез. файл" is offered once there is a report to open: not on a new form,
// whichever way it was made, and after a completed run.
TEST(ArbitraryScenario, TheResultsFileButtonWaitsForAReport) {
  struct Case {
    const char* what;
    std::string script;
    int exit_code;
    std::string refused;
  } cases[] = {
      {"a new standard file", "click Form1.Command2\nclick Form5.Option1\nclick Form5.Command1\nclick Form4.Command5\n",
       4, "line 4: Form4.Command5 cannot be used now"},
      {"a new import", "click Form1.Command2\nclick Form5.Option2\nopenfile export/sklad.ko2\nclick Form5.Command1\n"
       "click Form4.Command5\n", 4, "line 5: Form4.Command5 cannot be used now"},
      {"after a run", "click Form1.Command2\nclick Form5.Option2\nopenfile export/sklad.ko2\nclick Form5.Command1\n"
       "click Form4.Command1\nclick Form4.Command5\nanswer No\nclick Form4.Command3\n", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScenarioFolder folder;
    ASSERT_TRUE(folder.export_example());
    const auto r = folder.run(c.script);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_NE(r.err.find(c.refused), std::string::npos) << r.err;
  }
}

TEST(ArbitraryScenario, RunAsksForTheValuesItNeeds) {
  ScenarioFolder folder;
  ASSERT_TRUE(folder.export_example());
  expect_transcript(folder, "arbitrary_missing_values");
}

// Opened three times, the form shows the same layout: the group moves of one
// opening never add up with the next one's.
TEST(ArbitraryScenario, EveryOpeningLaysTheFormOutFromItsDesign) {
  ScenarioFolder folder;
  folder.put_graphics_link();  // 2-T keeps its drawing
  expect_repeated_layout(folder, "form4_layout");
}

TEST(ArbitraryScenario, ANewCalculationAfterAnOpenedOneStartsFromAnEmptyForm) {
  ScenarioFolder folder;
  ASSERT_TRUE(folder.export_example());
  expect_transcript(folder, "arbitrary_new_after_open");
}

TEST(ArbitraryScenario, EditedInputIsOfferedForStoringWithoutARun) {
  ScenarioFolder folder;
  folder.put_graphics_link();
  expect_transcript(folder, "arbitrary_edit_close");
  // The edit reaches the record's head line; the last run's report stays.
  EXPECT_EQ(dorv::split_lines(folder.get("perform/2in.prr"))[3], L"10");
  EXPECT_EQ(folder.get("perform/2res.prr"),
            dorv::from_cp1251(dorv::read_bytes(fs::path(DORV_EXAMPLES_DIR) / "2res.prr")));
}

// Values asked for at "Пуск" are the form's from then on: calculation 5,
// whose export lacks the main sprinklers' values, is shown, computed,
// reported and stored as calculation 6, the same network exported with them.
TEST(ArbitraryScenario, ValuesAskedForAtTheRunAreTheFormsValues) {
  ScenarioFolder folder;
  ASSERT_TRUE(folder.export_example(
      "contract 34/2\nobject Одна секция\nmain 0.08 12 0.47\nstandard ГОСТ 10704-91\nvalve 0.0019 (УУСЗ-65)\n"
      "node 1 0 100 0\nnode 2 0 60 4\nnode 3 30 60 4\npipe 1 2 4.5 65\npipe 2 3 3 50\noutlet 3 main\nfeed 1\n"
      "control 1 2\n"));
  const fs::path exports = folder.dir() / "export";
  for (const std::string ext : {".ko2", ".kms", ".dwg"}) fs::copy_file(exports / ("sklad" + ext), exports / ("given" + ext));
  std::vector<std::wstring> exported = dorv::split_lines(folder.get("export/sklad.ko2"));
  ASSERT_EQ(exported[5], L"0.08");  // head line 3, after the export's three header lines
  for (std::size_t line = 5; line <= 7; ++line) exported[line].clear();
  folder.put("export/sklad.ko2", dorv::join_lines(exported));
  expect_transcript(folder, "arbitrary_asked_values");

  const auto asked = dorv::split_lines(folder.get("perform/5res.prr"));
  auto given = dorv::split_lines(folder.get("perform/6res.prr"));
  ASSERT_EQ(asked.size(), 60u);
  EXPECT_NE(std::find(asked.begin(), asked.end(), L"          Основные спринклеры"), asked.end());
  ASSERT_EQ(given.size(), asked.size());
  given[2] = asked[2];  // the calculation's number
  EXPECT_EQ(asked, given);
  const auto record = dorv::split_lines(folder.get("perform/5in.prr"));
  EXPECT_EQ(std::vector<std::wstring>(record.begin() + 2, record.begin() + 5),
            (std::vector<std::wstring>{L" 0.08", L" 12", L" 0.6"}));
  EXPECT_EQ(record, dorv::split_lines(folder.get("perform/6in.prr")));
}

TEST(ArbitraryScenario, FieldValuesAreReadAsTheGridFormReadsThemAndShownAsComputed) {
  ScenarioFolder folder;
  ASSERT_TRUE(folder.export_example());
  expect_transcript(folder, "arbitrary_field_values");
}

// A new calculation shows every outlet group at its design row, whatever
// the network opened before it held.
TEST(ArbitraryScenario, ANewCalculationShowsAllFourGroupsAtTheirDesignRows) {
  ScenarioFolder folder;
  folder.put_graphics_link();  // 2-T keeps its drawing
  const std::string first = expect_repeated_layout(folder, "form4_new_after_network");
  for (const char* row : {"Label11 480 2040", "Label14 480 3360", "Label12 480 4680", "Label13 480 5520"})
    EXPECT_NE(first.find(row), std::string::npos) << row;
}

// An export that netexport was killed in while it put its files in place is
// imported whole, the earlier one or the new one, and never the network file
// of one with the scheme of the other (once the new network was stored with
// the earlier scheme); the folder of exports keeps nothing of the cut.
TEST(ArbitraryScenario, AnExportCutWhileItsFilesArePutInPlaceIsImportedWhole) {
  if (!dorv::testing::system_call_faults_available())
    GTEST_SKIP() << "strace cannot stop a program at its system calls here";
  std::string earlier = dorv::read_bytes(NETEXPORT_EXAMPLE);
  earlier.replace(earlier.find("pipe 5 10 2 25"), 14, "pipe 5 10 2 25\npipe 9 11 3 25\nnode 11 -60 60 3");
  // Killed at the renames of its journal (which decides the export), of its
  // scheme, of its network file, and at the journal's removal.
  const struct {
    const char* call;
    int count;
    bool new_export;
  } cuts[] = {{"rename", 1, false}, {"rename", 2, true}, {"rename", 3, true}, {"unlink", 1, true}};
  for (const auto& cut : cuts) {
    SCOPED_TRACE(std::string(cut.call) + " " + std::to_string(cut.count));
    ScenarioFolder folder;
    std::map<bool, std::pair<std::wstring, std::wstring>> exports;  // the body of its network file and its scheme
    for (const bool is_new : {true, false}) {
      ASSERT_TRUE(folder.export_example(is_new ? "" : earlier));
      const std::wstring network = folder.get("export/sklad.ko2");
      exports[is_new] = {network.substr(network.find(L"24/07")), folder.get("export/sklad.kms")};
    }
    EXPECT_FALSE(folder.export_example("", dorv::testing::with_fault_at(cut.call, cut.count)));
    const auto r = folder.run(
        "click Form1.Command2\nclick Form5.Option2\nopenfile export/sklad.ko2\nclick Form5.Command1\nanswer Yes\n"
        "click Form4.Command3\nclick Form1.Command3\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const auto stored = std::pair(folder.get("perform/5in.prr"), folder.get("perform/5.kms"));
    EXPECT_EQ(stored == exports[true] ? "new" : stored == exports[false] ? "earlier" : "mixed",
              std::string(cut.new_export ? "new" : "earlier"));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(folder.dir() / "export")) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"sklad.dwg", "sklad.kms", "sklad.ko2"}));
  }
}
