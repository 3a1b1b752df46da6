/*
 * Tests for gridscan, which reads spr.in and runs gridio and optimer once for each position it
 * scans. Each test builds a ProgramFolder, installs the programs, writes spr.in from grid() and
 * runs gridscan. The tests parse the console's position lines with scanned() and rows_of(). They
 * check which rows each mode scans, that spr.out holds the worst position's report and that the
 * per-position files are removed. They also check usage errors, that a missing or unreadable
 * answer leaves spr.out empty, that the command files remove prom.in, and that the result agrees
 * with gridsolve.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "solvers/common/gridparams.h"
#include "solvers/gridio/gridio.h"
#include "solvers/gridscan/gridscan.h"
#include "tests/support/grid_files.h"
#include "tests/support/program_folder.h"
#include "text/codepage.h"

using namespace dorv;
using namespace dorv::solvers;
using dorv::testing::grid_parameter_text;
using dorv::testing::ProgramFolder;

namespace {

// Eight sprinklers a line, six lines, twelve open: a square of two lines of
// five and a partial line, so X = 4 positions along and Y = 4 across.
std::vector<double> grid(double feed_offset) {
  // feed_offset is the twelfth value; the tests treat a negative one as feed on main 1 and zero as
  // feed on the cross-pipe.
  return {3, 3, 8, 6, 110, 572, 10, 0.47, 12, 0.0005, 572, feed_offset, 0, 572, 0, 0, 0};
}

// Every test that runs gridscan needs all three programs in the folder under these names.
void install_programs(const ProgramFolder& f) {
  f.install(GRIDSCAN_EXE, "gridscan");
  f.install(GRIDIO_EXE, "gridio");
  f.install(OPTIMER_EXE, "optimer");
}

struct Position {
  int x, y;
  double head;
};

std::vector<Position> scanned(const std::string& console) {
  std::vector<Position> out;
  // The spacing in the pattern must match the console exactly; positions come out in the order
  // they were printed.
  const std::regex line("Сдвиг:  x=(\\d+), y=(\\d+)   напор:  ([0-9.]+)");
  for (std::sregex_iterator i(console.begin(), console.end(), line), end; i != end; ++i)
    out.push_back({std::stoi((*i)[1]), std::stoi((*i)[2]), std::stod((*i)[3])});
  return out;
}

// Distinct y values in the order first seen, not sorted, so the tests also check the order in
// which rows are scanned.
std::vector<int> rows_of(const std::vector<Position>& ps) {
  std::vector<int> rows;
  for (const auto& p : ps)
    if (std::find(rows.begin(), rows.end(), p.y) == rows.end()) rows.push_back(p.y);
  return rows;
}

}  // namespace

TEST(GridScan, RowsEachModeScans) {
  struct Case {
    char mode;
    int Y;
    bool feed_on_main1;
    std::vector<int> rows;
  };
  // u gives row 1 and d gives row Y. b gives 1 and Y, which becomes just {1} when Y is 1. c gives
  // {1}, or {1, Y} when fed on main 1. a gives every row from 1 to Y.
  const Case cases[] = {
      {'u', 4, true, {1}},        {'d', 4, false, {4}},     {'b', 4, false, {1, 4}}, {'b', 1, false, {1}},
      {'c', 4, false, {1}},       {'c', 4, true, {1, 4}},   {'c', 1, true, {1}},     {'a', 3, false, {1, 2, 3}},
      {'d', 1, false, {1}},
  };
  for (const auto& c : cases) EXPECT_EQ(scan_rows(c.mode, c.Y, c.feed_on_main1), c.rows) << c.mode << c.Y;
}

TEST(GridScan, ScansLeavesTheWorstReportAndCleansUp) {
  ProgramFolder f;
  install_programs(f);
  f.put("spr.in", grid_parameter_text(grid(-5)));  // feed on main 1: mode c scans rows 1 and Y
  std::string out;
  ASSERT_EQ(f.run("./gridscan", &out), 0) << out;
  const auto ps = scanned(out);
  // Two rows times X = 4 positions along each row gives 8.
  ASSERT_EQ(ps.size(), 8u) << out;
  EXPECT_EQ(rows_of(ps), (std::vector<int>{1, 4}));
  // On equal heads max_element returns the first one, which is the first position scanned at that
  // head.
  const auto worst = *std::max_element(ps.begin(), ps.end(), [](auto& a, auto& b) { return a.head < b.head; });
  const std::wstring report = f.text("spr.out");
  // The report pads x and y below 10 to two places, so x = 3 is matched as " 3".
  EXPECT_NE(report.find(L"вправо  -  " + std::to_wstring(worst.x).insert(0, worst.x < 10 ? L" " : L"") +
                        L",        вниз  -  " + std::to_wstring(worst.y).insert(0, worst.y < 10 ? L" " : L"")),
            std::wstring::npos)
      << to_utf8(report);
  char head[32];
  // The head in the report is formatted as "%6.2f", so 12.5 is matched as " 12.50".
  std::snprintf(head, sizeof head, "%6.2f", worst.head);
  EXPECT_NE(report.find(L"Полный напор:   " + from_utf8(head)), std::wstring::npos) << to_utf8(report);
  // After a run without t, only the programs, spr.in and spr.out remain.
  EXPECT_EQ(f.files(), (std::vector<std::string>{"gridio", "gridscan", "optimer", "spr.in", "spr.out"}));

  // With t every position keeps its problem and answer; mode a scans all rows.
  ASSERT_EQ(f.run("./gridscan a t", &out), 0) << out;
  const auto all = scanned(out);
  // All four rows times four positions gives 16.
  EXPECT_EQ(all.size(), 16u);
  EXPECT_EQ(rows_of(all), (std::vector<int>{1, 2, 3, 4}));
  for (const auto& p : all) {
    // The position x = 3, y = 2 keeps spr3_2.in and spr3_2.out.
    const std::string stem = "spr" + std::to_string(p.x) + "_" + std::to_string(p.y);
    EXPECT_TRUE(f.has(stem + ".in") && f.has(stem + ".out")) << stem;
  }
}

TEST(GridScan, WhatTheProgramsPrintShowsInScanOrder) {
  // Stand-ins that say how they were started, then run the real programs:
  // however the positions overlap, the console reads one position after
  // another.
  ProgramFolder f;
  install_programs(f);
  for (const std::string name : {"gridio", "optimer"}) {
    std::filesystem::rename(f / name, f / (name + ".real"));
    // Each wrapper prints its name and arguments, then execs the real program with the same
    // arguments, so gridscan works as usual.
    f.put(name, "#!/bin/sh\necho \"" + name + " $*\"\nexec ./" + name + ".real \"$@\"\n");
    std::filesystem::permissions(f / name, std::filesystem::perms::owner_all);
  }
  f.put("spr.in", grid_parameter_text(grid(0)));
  std::string out;
  ASSERT_EQ(f.run("./gridscan u", &out), 0) << out;
  const auto ps = scanned(out);
  ASSERT_EQ(ps.size(), 4u) << out;
  std::string expected;
  double best = 0;
  for (const auto& p : ps) {
    const std::string x = std::to_string(p.x), y = std::to_string(p.y);
    // Each position gives gridio i, then optimer on that position's problem, then the position's
    // console line.
    expected += "gridio i " + x + " " + y + "\noptimer spr" + x + "_" + y + ".in\nshift " + x + " " + y + "\n";
    // gridio o is expected only when a head exceeds every earlier one; best starts at 0 and ties
    // do not count.
    if (p.head > best) expected += "gridio o " + x + " " + y + "\n", best = p.head;
  }
  std::string seen;
  // Group 1 matches a program's line and groups 2 and 3 match a position line; both are put in the
  // same shape as expected.
  const std::regex line("(gridio .*|optimer .*)|Сдвиг:  x=(\\d+), y=(\\d+)");
  for (std::sregex_iterator i(out.begin(), out.end(), line), end; i != end; ++i)
    seen += (*i)[1].matched ? (*i)[1].str() + "\n" : "shift " + (*i)[2].str() + " " + (*i)[3].str() + "\n";
  EXPECT_EQ(seen, expected);
}

TEST(GridScan, ModesAndUsage) {
  ProgramFolder f;
  install_programs(f);
  f.put("spr.in", grid_parameter_text(grid(0)));  // feed on the cross-pipe: mode c scans row 1 only
  struct Case {
    std::string args;
    std::vector<int> rows;
  };
  // With no mode letter, gridscan scans as mode c, and t alone does the same.
  const Case cases[] = {{"", {1}}, {"t", {1}}, {"u", {1}}, {"d", {4}}, {"b t", {1, 4}}, {"c t", {1}}};
  std::string out;
  for (const auto& c : cases) {
    ASSERT_EQ(f.run("./gridscan " + c.args, &out), 0) << c.args << out;
    EXPECT_EQ(rows_of(scanned(out)), c.rows) << c.args;
  }
  // Refused are an unknown letter, a doubled letter, an unknown or extra second argument, and t
  // given before the mode.
  for (const char* bad : {"x", "uu", "u x", "u t t", "t u"}) {
    EXPECT_EQ(f.run(std::string("./gridscan ") + bad, &out), kExitUsage) << bad;
    EXPECT_NE(out.find("Неправильные параметры программы gridscan.exe!"), std::string::npos);
  }
}

TEST(GridScan, APositionWithoutAnAnswerStopsTheScanWithAnEmptyReport) {
  ProgramFolder f;
  install_programs(f);
  f.put("spr.in", grid_parameter_text(grid(0)));
  std::filesystem::remove(f / "optimer");
  // Without optimer no answer is written, so only this stale file could be read for position 1,1.
  f.put("spr1_1.out", "0 99 1\r\n");           // stale, and short: must not be read as this run's answer
  f.put("spr.out", "report of an earlier run");
  std::string out;
  EXPECT_EQ(f.run("./gridscan", &out), kExitNoAnswer);
  EXPECT_NE(out.find("x=1, y=1"), std::string::npos) << out;
  EXPECT_EQ(f.get("spr.out"), "");
  // Leaving spr1_1.out out of this list shows the stale file is removed too.
  EXPECT_EQ(f.files(), (std::vector<std::string>{"gridio", "gridscan", "spr.in", "spr.out"}));
}

TEST(GridScan, AnAnswerThatCannotBeReadIsToldWithItsReason) {
  ProgramFolder f;
  install_programs(f);
  f.put("spr.in", grid_parameter_text(grid(0)));
  // A solver that leaves a folder where its answer should be.
  f.put("optimer", "#!/bin/sh\nmkdir \"${1%.in}.out\"\n");
  std::filesystem::permissions(f / "optimer", std::filesystem::perms::owner_all);
  f.put("spr.out", "report of an earlier run");
  std::string out;
  EXPECT_EQ(f.run("./gridscan", &out), kExitNoAnswer);
  EXPECT_NE(out.find("Не удалось прочитать файл «spr1_1.out»: на этом месте находится папка."), std::string::npos)
      << out;
  EXPECT_NE(out.find("x=1, y=1"), std::string::npos) << out;
  EXPECT_EQ(f.get("spr.out"), "");
}

TEST(GridScan, CommandFileRemovesTheFlagOnEveryPath) {
  ProgramFolder f;
  install_programs(f);
  f.install(std::filesystem::path(BATCH_DIR) / "prom1.bat", "prom1.bat");
  f.put("spr.in", grid_parameter_text(grid(0)));
  f.put("prom.in", "");
  EXPECT_EQ(f.run("/bin/sh prom1.bat"), 0);
  EXPECT_FALSE(f.has("prom.in"));
  EXPECT_NE(f.text("spr.out").find(L"Полный напор"), std::wstring::npos);

  auto bad = grid(0);
  // The first value is the spacing; with 0, gridscan exits nonzero and prom1.bat must still remove
  // prom.in.
  bad[0] = 0;  // no spacing: refused
  f.put("spr.in", grid_parameter_text(bad));
  f.put("prom.in", "");
  EXPECT_NE(f.run("/bin/sh prom1.bat"), 0);
  EXPECT_FALSE(f.has("prom.in"));
  EXPECT_EQ(f.get("spr.out"), "");
}

TEST(GridScan, CommandFilesStoppedHalfwayLeaveSprOutEmpty) {
  // The network solver behind a stand-in that takes its time and, for the
  // arbitrary network, has written part of its answer before it is stopped;
  // the scan has found a worst position (spr.out written) by then.
  struct Case {
    const char* script;
    const char* slow_solver;
  };
  const Case cases[] = {
      {"prom1.bat", "#!/bin/sh\nsleep 0.3\nexec ./optimer.real \"$@\"\n"},
      {"prom3.bat", "#!/bin/sh\nprintf 'part of an answer' > spr.out\nsleep 5\nexec ./optimer.real \"$@\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ProgramFolder f;
    install_programs(f);
    std::filesystem::rename(f / "optimer", f / "optimer.real");
    f.put("optimer", c.slow_solver);
    std::filesystem::permissions(f / "optimer", std::filesystem::perms::owner_all);
    f.install(std::filesystem::path(BATCH_DIR) / c.script, c.script);
    f.put("spr.in", grid_parameter_text(grid(-5)));
    f.put("prom.in", "");
    // The stop comes at 700 ms. This must be while the script is still running: the prom1 solver
    // sleeps 0.3 s on each call and the prom3 solver sleeps 5 s.
    ASSERT_TRUE(f.run_and_stop(c.script, std::chrono::milliseconds(700))) << "it ended before it could be stopped";
    EXPECT_FALSE(f.has("prom.in"));
    EXPECT_EQ(f.get("spr.out"), "");
  }
}

TEST(GridScan, AgreesWithTheRelaxationOnTheSameGrid) {
#ifndef GRIDSOLVE_EXE
  GTEST_SKIP() << "gridsolve is not built";
#else
  // One dead end beyond main 1, fed on the cross-pipe. The relaxation needs a
  // height difference, so it gets 1 cm of riser; the scan gets none.
  auto values = grid(6);
  // The sixteenth value is set to 1, the dead end beyond main 1 that the comment above describes.
  values[16 - 1] = 1;
  const auto number_after = [](const std::wstring& text, const std::wstring& label) {
    const auto p = text.find(label);
    // This reads up to 12 characters after the label and returns -1 when the label is missing.
    return p == std::wstring::npos ? -1.0 : std::stod(to_utf8(text.substr(p + label.size(), 12)));
  };
  ProgramFolder relax;
  relax.install(GRIDSOLVE_EXE, "gridsolve");
  // The thirteenth value is the riser height: 0.01 m for the relaxation here, and 0 for the scan
  // below.
  values[13 - 1] = 0.01;
  relax.put("spr.in", grid_parameter_text(values));
  ASSERT_EQ(relax.run("./gridsolve"), 0);
  const std::wstring a = relax.text("spr.out");

  ProgramFolder scan;
  install_programs(scan);
  values[13 - 1] = 0;
  scan.put("spr.in", grid_parameter_text(values));
  ASSERT_EQ(scan.run("./gridscan u"), 0);
  const std::wstring b = scan.text("spr.out");

  EXPECT_EQ(number_after(a, L"Смещение вправо квадрата пожара:"), number_after(b, L"вправо  -"));
  // The relaxation's head includes the 0.01 m riser, so it is subtracted before the heads are
  // compared within 0.02.
  EXPECT_NEAR(number_after(a, L"Полный напор:") - 0.01, number_after(b, L"Полный напор:"), 0.02);
  EXPECT_NEAR(number_after(a, L"Полный расход:"), number_after(b, L"Полный расход:"), 0.01);
#endif
}
