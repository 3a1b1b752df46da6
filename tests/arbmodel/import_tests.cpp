// The import of the network data on the form's texts and values and on the
// lines read, without a form and without working files: an export converted
// into the lines to write and read into the fields and tables, and the
// imports that stop, with what the form is to show of each.
#include <gtest/gtest.h>

#include "arbmodel/form_texts.h"
#include "arbmodel/network_import.h"
#include "tests/support/network_export.h"

namespace {

using namespace dorv;
using namespace dorv::arb;

// The import runs on the lines read; the main pipe table is read from the
// program folder.
class NetworkImportTest : public dorv::testing::NetworkExportTest {
 protected:
  static ImportSource exported_lines(const std::string& body) {
    return {true, split_lines(from_cp1251(exported(body)))};
  }
  static ImportSource exported_lines(const std::wstring& body) { return exported_lines(to_cp1251(body)); }

  // The form holds an imported network and the results of its run.
  void hold_a_network(Form4State& s, NetworkFormTexts& f) const {
    ASSERT_TRUE(import_network_lines(s, f, exported_lines(body_), L"").shown.messages.empty());
    f.Text5 = kResults;
    f.Text20 = L" 0.13";
  }
};

TEST_F(NetworkImportTest, AnExportIsConvertedIntoTheLinesToWriteTheFieldsAndTheTables) {
  Form4State s;
  NetworkFormTexts f;
  f.Text5 = kResults;
  f.Text20 = L" 0.13";
  const NetworkImportLines out = import_network_lines(s, f, exported_lines(body_), L"");
  const NetworkImport& r = out.shown;
  EXPECT_TRUE(r.messages.empty());
  EXPECT_TRUE(r.export_converted && r.head_lines_read && r.groups_stacked && r.scheme);
  // The network data file is the export without its header; the network
  // has a junction, so its problem goes to spr.in as it stands.
  EXPECT_EQ(out.writes.network, split_lines(from_cp1251(body_)));
  EXPECT_EQ(out.writes.problem_without_feed, std::nullopt);
  EXPECT_EQ(out.writes.problem,
            split_lines(L"0.0001 0.0005 200000\r\n0 p 10 1 5 3.317\r\n1 p 0 1 3 .47\r\n2 p 0 1 4 .47\r\n"
                        L"3 o 0 2 1 .47 5 1.071\r\n4 o 0 2 2 .47 5 1.071\r\n5 v 0 3 0 3.317 3 1.071 4 1.071\r\n"));
  EXPECT_EQ(s.imported.ImportedProblem, out.writes.problem);
  EXPECT_TRUE(s.imported.ExportImported);
  EXPECT_EQ(s.imported.DataVersion, 540);
  EXPECT_TRUE(s.imported.NetworkLoaded);
  EXPECT_GT(s.imported.MainPipeRows, 0u);
  // The fields as the head lines give them, the results moved to the
  // previous run's column, the design values cleared.
  EXPECT_EQ(f.Text1, (std::array<std::wstring, 4>{L" 0.08", L" 12", L" .47", L" 4.17"}));
  EXPECT_EQ(s.imported.SprinklerComputedField[kMainKind], ComputedField::FreeHead);
  EXPECT_EQ(f.Text9, L"ГОСТ 3262-75");
  EXPECT_EQ(f.Text6, kResults);
  EXPECT_EQ(f.Text5, (std::array<std::wstring, 3>{}));
  EXPECT_EQ(f.Text20, L"");
  // Only the main sprinklers' rows show: the network has no other outlets.
  std::array<bool, kHeadLines + 1> rows{};
  rows[3] = rows[4] = rows[5] = true;
  EXPECT_EQ(r.RowShown, rows);
  EXPECT_EQ(f.GroupShown, (std::array<bool, 4>{true, false, false, false}));
  EXPECT_NE(r.SectionText.find(L"\r\n"), std::wstring::npos);
  EXPECT_TRUE(f.SchemeShown);
}

// A network without a junction: its problem goes to spr1.in as it stands,
// and to spr.in with a feed node of its own.
TEST_F(NetworkImportTest, TheProblemOfANetworkWithoutAJunctionGetsAFeedNode) {
  Form4State s;
  NetworkFormTexts f;
  const ImportWrites w = import_network_lines(s, f, exported_lines(without_junction()), L"").writes;
  const std::wstring head = L"0.0001 0.0005 200000\r\n", one_and_two = L"1 p 0 1 3 .5\r\n2 p 0 1 4 .5\r\n";
  EXPECT_EQ(w.problem_without_feed, split_lines(head + L"0 p 10 2 3 2.5 4 2.0\r\n" + one_and_two +
                                                L"3 o 0 2 1 .5 0 2.5\r\n4 o 10 2 2 .5 0 2.0\r\n"));
  EXPECT_EQ(w.problem, split_lines(head + L"0 p 10 1 5 100\r\n" + one_and_two +
                                   L"3 o 0 2 1 .5 5 2.5\r\n4 o 10 2 2 .5 5 2.0\r\n5 v 10 3 0 100 3 2.5 4 2.0\r\n"));
  EXPECT_TRUE(w.network);
}

// An import that stops on the network it took has told why, and shows what
// it got to; its files are written all the same.
TEST_F(NetworkImportTest, AnImportThatStopsTellsWhyAndShowsWhatItGotTo) {
  std::wstring too_many_pipes = from_cp1251(body_);
  const std::wstring links = L"5 v 0 3 0 3.317 3 1.071 4 1.071";
  too_many_pipes.replace(too_many_pipes.find(links), links.size(), L"5 v 0 5 0 3.317 3 1.071 4 1.071 1 1 2 1");
  Form4State s;
  NetworkFormTexts f;
  f.SchemeShown = true;
  const NetworkImportLines out = import_network_lines(s, f, exported_lines(too_many_pipes), L"");
  const NetworkImport& r = out.shown;
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0].text, L"К узлу номер 2 подходит более 4-х труб, что недопустимо!");
  EXPECT_FALSE(r.messages[0].file_fault);
  EXPECT_TRUE(r.head_lines_read && r.export_converted);
  EXPECT_FALSE(r.left_as_it_was || r.groups_stacked || r.scheme || f.SchemeShown);
  EXPECT_FALSE(s.imported.NetworkLoaded);
  EXPECT_TRUE(out.writes.problem && out.writes.network);
}

// A damaged export is refused whole, before anything changes: the form
// keeps the network it had, its fields, results and scheme, and no file is
// to be written. A count is compared with what its line holds before any
// arithmetic, whatever its size, and a line is named by its number in
// rezult.ko2.
TEST_F(NetworkImportTest, ADamagedExportIsRefusedAndTheFormKeepsItsNetwork) {
  const std::wstring node_3 = L"3 3 3 1 2 3 25 0 0 0 0 0 0 0 0 0 0";
  auto node_3_as = [&](const std::wstring& line) {
    std::wstring b = from_cp1251(body_);
    return b.replace(b.find(node_3), node_3.size(), line);
  };
  auto repeated = [](const std::wstring& fields, std::size_t n) {
    std::wstring line;
    for (std::size_t k = 0; k < n; ++k) line += fields;
    return line;
  };
  struct Case {
    ImportSource source;
    std::wstring fault;
  };
  const Case cases[] = {
      {{true, std::nullopt}, L"файл не читается"},
      {exported_lines(body_.substr(0, body_.find("#####3"))), L"после строки #####2 нет четырех перечней узлов и строки #####3"},
      // 4 + 3 * count wraps to 2052 fields, fewer than the line's 4096, all
      // of them pipes to row 2.
      {exported_lines(node_3_as(L"3 3 3 6148914691236517888" + repeated(L" 2 3 25", 1364))),
       L"у узла 3 не хватает данных труб (строка 35)"},
      {exported_lines(node_3_as(L"3 3 3 9223372036854775808" + repeated(L" 2 3 25", 1364))),
       L"у узла 3 не хватает данных труб (строка 35)"},
      {exported_lines(node_3_as(L"3 3 3 18446744073709551616 2 3 25")), L"у узла 3 не хватает данных труб (строка 35)"},
      {exported_lines(node_3_as(L"3 3 3 " + std::wstring(400, L'9') + L" 2 3 25")),
       L"у узла 3 не хватает данных труб (строка 35)"},
      {exported_lines(node_3_as(L"3 3 3 1" + repeated(L" 0", kLongestNetworkLine / 2))),
       L"строка длиннее 65536 знаков (строка 35)"},
  };
  for (const Case& c : cases) {
    Form4State s;
    NetworkFormTexts f;
    hold_a_network(s, f);
    const std::vector<std::wstring> problem = s.imported.ImportedProblem;
    const NetworkImportLines out = import_network_lines(s, f, c.source, L"");
    const NetworkImport& r = out.shown;
    ASSERT_EQ(r.messages.size(), 1u) << to_utf8(c.fault);
    EXPECT_EQ(r.messages[0].text,
              L"Данные, подготовленные графическим приложением (rezult.ko2), не могут быть загружены: " + c.fault +
                  L". Исходные данные расчета не изменены.");
    EXPECT_TRUE(r.messages[0].file_fault && r.left_as_it_was);
    EXPECT_FALSE(r.export_converted || r.head_lines_read || r.groups_stacked || r.scheme);
    EXPECT_FALSE(out.writes.problem_without_feed || out.writes.problem || out.writes.network);
    EXPECT_EQ(f.Text5, kResults);
    EXPECT_EQ(f.Text20, L" 0.13");
    EXPECT_TRUE(f.SchemeShown);
    EXPECT_TRUE(s.imported.NetworkLoaded);
    EXPECT_EQ(s.imported.ImportedProblem, problem);
  }
}

// A calculation stored after a change keeps the network section of its
// export, and its head lines hold what was typed since (here 0.1 L/(s·m²)
// and a K-factor of 0.5 for the main sprinklers, a fire cock of 3.5 L/s at
// 14 m, where the network was exported with 0.08 and 0.47, 2.6 L/s at
// 10 m). Opened again, each kind's outlet data are what its problem lines
// hold; an export's are what its head lines give, and a kind the network
// lacks (the deluge heads) keeps its head lines' values either way.
TEST_F(NetworkImportTest, AStoredCalculationTakesItsOutletDataFromItsProblemAnExportFromItsHeadLines) {
  std::wstring body = from_cp1251(body_);
  auto replace = [&](const std::wstring& a, const std::wstring& b) { body.replace(body.find(a), a.size(), b); };
  replace(L".08\r\n12\r\n.47\r\n", L".1\r\n12\r\n.5\r\n");
  replace(L"\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n#####1", L"\r\n1.5\r\n9\r\n3.5\r\n14\r\n\r\n\r\n\r\n#####1");
  replace(L"1 p 0 1 3 .47\r\n2 p 0 1 4 .47\r\n3 o 0 2 1 .47 5 1.071\r\n4 o 0 2 2 .47 5 1.071",
          L"1 p 3 1 3 .47\r\n2 p 3 1 4 .82219219\r\n3 o 7.17 2 1 .47 5 1.071\r\n4 o 13 2 2 .82219219 5 1.071");
  replace(L"2 3 4\r\n0\r\n0\r\n", L"2 3 4\r\n0\r\n1 4\r\n");
  struct Case {
    ImportSource source;
    OutletData main, fire_cock;
    double highest;
    bool from_problem;
  } cases[] = {
      {{false, split_lines(body)}, {0.47, 4.17}, {0.82219219, 10}, 10, true},
      {exported_lines(body), {0.5, 5.76}, {0.93541435, 14}, 14, false},
  };
  for (const Case& c : cases) {
    Form4State s;
    NetworkFormTexts f;
    ASSERT_TRUE(import_network_lines(s, f, c.source, L"").shown.messages.empty());
    const auto& d = s.imported.OutletDataInFile;
    EXPECT_EQ(d[kMainKind].k, c.main.k);
    EXPECT_EQ(d[kMainKind].head, c.main.head);
    EXPECT_EQ(d[kFireCockKind].k, c.fire_cock.k);
    EXPECT_EQ(d[kFireCockKind].head, c.fire_cock.head);
    EXPECT_EQ(d[kDelugeKind].k, 0.5);
    EXPECT_EQ(d[kDelugeKind].head, 9);
    EXPECT_EQ(s.imported.LoadedHighestFreeHead, c.highest);
    EXPECT_EQ(s.imported.OutletDataFromProblem, c.from_problem);
    EXPECT_EQ(s.imported.ImportedOutletData[kFireCockKind].k, c.fire_cock.k);
    // The fields show the head lines.
    EXPECT_EQ(f.Text1[0], L" 0.1");
    EXPECT_EQ(f.Text14, L" 14");
  }
}

}  // namespace
