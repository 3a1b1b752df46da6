// The import of the network data on the form's texts and values, without a
// form: an export converted and read, and the imports that stop, with what
// the form is to show of each.
#include <gtest/gtest.h>

#include "arbmodel/form_texts.h"
#include "arbmodel/network_import.h"
#include "platform/files.h"
#include "tests/support/failing_writes.h"
#include "tests/support/program_folder.h"
#include "text/codepage.h"

namespace {

using namespace dorv;
using namespace dorv::arb;

class NetworkImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = sys::current_folder();
    sys::set_current_folder(folder_.dir());
    folder_.install(std::filesystem::path(DORV_DATA_DIR) / "trub.inf", "trub.inf");
    // The example calculation's data with the results block of an export.
    body_ = read_bytes(std::filesystem::path(ARBFORM_DATA_DIR) / "network.prr");
    body_ = body_.substr(0, body_.find("#####4")) + "#####4\r\nnil\r\nnil\r\n0\r\n";
  }
  void TearDown() override { sys::set_current_folder(saved_); }
  static std::string header() { return to_cp1251(L"#####\r\n5.4.0\r\nнечто\r\n"); }
  static inline const std::array<std::wstring, 3> kResults{L" 12.42", L" 29.43", L" 29.43"};

  // The form holds an imported network and the results of its run.
  void hold_a_network(Form4State& s, NetworkFormTexts& f) {
    folder_.put("rezult.ko2", header() + body_);
    ASSERT_TRUE(import_network(s, f, L"").messages.empty());
    f.Text5 = kResults;
    f.Text20 = L" 0.13";
  }
  // An import refused with one message about a file: the form's fields and
  // scheme and the network data file `network` are as they were, and the
  // export stays.
  void expect_left_as_it_was(const NetworkImport& r, const NetworkFormTexts& f, const std::string& network,
                             const std::wstring& message) const {
    ASSERT_EQ(r.messages.size(), 1u) << to_utf8(message);
    EXPECT_EQ(r.messages[0].text, message);
    EXPECT_TRUE(r.messages[0].file_fault && r.left_as_it_was);
    EXPECT_FALSE(r.export_converted || r.head_lines_read || r.groups_stacked || r.scheme);
    EXPECT_EQ(f.Text5, kResults);
    EXPECT_EQ(f.Text20, L" 0.13");
    EXPECT_TRUE(f.SchemeShown);
    EXPECT_EQ(folder_.get("rezult1.txt"), network);
    EXPECT_TRUE(folder_.has("rezult.ko2"));
  }

  dorv::testing::ProgramFolder folder_;
  std::filesystem::path saved_;
  std::string body_;
};

TEST_F(NetworkImportTest, AnExportIsConvertedIntoTheFileTheFieldsAndTheTables) {
  folder_.put("rezult.ko2", header() + body_);
  Form4State s;
  NetworkFormTexts f;
  f.Text5 = {L" 12.42", L" 29.43", L" 29.43"};
  f.Text20 = L" 0.13";
  const NetworkImport r = import_network(s, f, L"");
  EXPECT_TRUE(r.messages.empty());
  EXPECT_TRUE(r.export_converted && r.head_lines_read && r.groups_stacked && r.scheme);
  EXPECT_FALSE(folder_.has("rezult.ko2"));
  EXPECT_TRUE(folder_.has("rezult1.txt"));
  EXPECT_EQ(s.imported.DataVersion, 540);
  EXPECT_EQ(s.imported.NetworkLoaded, 1);
  EXPECT_GT(s.imported.MainPipeRows, 0);
  // The fields as the head lines give them, the results moved to the
  // previous run's column, the design values cleared.
  EXPECT_EQ(f.Text1, (std::array<std::wstring, 4>{L" 0.08", L" 12", L" .47", L" 4.17"}));
  EXPECT_EQ(s.imported.SprinklerComputedField[kMainKind], ComputedField::FreeHead);
  EXPECT_EQ(f.Text9, L"ГОСТ 3262-75");
  EXPECT_EQ(f.Text6, (std::array<std::wstring, 3>{L" 12.42", L" 29.43", L" 29.43"}));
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

// An import that stops on the network it took has told why, and shows what
// it got to.
TEST_F(NetworkImportTest, AnImportThatStopsTellsWhyAndShowsWhatItGotTo) {
  std::string too_many_pipes = body_;
  const std::string links = "5 v 0 3 0 3.317 3 1.071 4 1.071";
  too_many_pipes.replace(too_many_pipes.find(links), links.size(), "5 v 0 5 0 3.317 3 1.071 4 1.071 1 1 2 1");
  folder_.put("rezult.ko2", header() + too_many_pipes);
  Form4State s;
  NetworkFormTexts f;
  f.SchemeShown = true;
  const NetworkImport r = import_network(s, f, L"");
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0].text, L"К узлу номер 2 подходит более 4-х труб, что недопустимо!");
  EXPECT_FALSE(r.messages[0].file_fault);
  EXPECT_TRUE(r.head_lines_read && r.export_converted);
  EXPECT_FALSE(r.left_as_it_was || r.groups_stacked || r.scheme || f.SchemeShown);
  EXPECT_EQ(s.imported.NetworkLoaded, 0);
}

// A damaged export is refused whole, before anything changes: the form
// keeps the network it had, its fields, results and scheme, and the working
// files stand as they were. A count is compared with what its line holds
// before any arithmetic, whatever its size, and a line is named by its
// number in rezult.ko2.
TEST_F(NetworkImportTest, ADamagedExportIsRefusedAndTheFormKeepsItsNetwork) {
  const std::string node_3 = "3 3 3 1 2 3 25 0 0 0 0 0 0 0 0 0 0";
  auto node_3_as = [&](const std::string& line) {
    std::string b = body_;
    return b.replace(b.find(node_3), node_3.size(), line);
  };
  auto repeated = [](const std::string& fields, std::size_t n) {
    std::string line;
    for (std::size_t k = 0; k < n; ++k) line += fields;
    return line;
  };
  struct Case {
    std::string exported;
    std::wstring fault;
  };
  const Case cases[] = {
      {body_.substr(0, body_.find("#####3")), L"после строки #####2 нет четырех перечней узлов и строки #####3"},
      // 4 + 3 * count wraps to 2052 fields, fewer than the line's 4096, all
      // of them pipes to row 2.
      {node_3_as("3 3 3 6148914691236517888" + repeated(" 2 3 25", 1364)), L"у узла 3 не хватает данных труб (строка 35)"},
      {node_3_as("3 3 3 9223372036854775808" + repeated(" 2 3 25", 1364)), L"у узла 3 не хватает данных труб (строка 35)"},
      {node_3_as("3 3 3 18446744073709551616 2 3 25"), L"у узла 3 не хватает данных труб (строка 35)"},
      {node_3_as("3 3 3 " + std::string(400, '9') + " 2 3 25"), L"у узла 3 не хватает данных труб (строка 35)"},
      {node_3_as("3 3 3 1" + repeated(" 0", kLongestNetworkLine / 2)), L"строка длиннее 65536 знаков (строка 35)"},
  };
  for (const Case& c : cases) {
    Form4State s;
    NetworkFormTexts f;
    hold_a_network(s, f);
    const std::string network = folder_.get("rezult1.txt"), problem = folder_.get("spr.in");
    folder_.put("rezult.ko2", header() + c.exported);
    expect_left_as_it_was(import_network(s, f, L""), f, network,
                          L"Данные, подготовленные графическим приложением (rezult.ko2), не могут быть загружены: " +
                              c.fault + L". Исходные данные расчета не изменены.");
    EXPECT_EQ(s.imported.NetworkLoaded, 1);
    EXPECT_EQ(folder_.get("spr.in"), problem);
  }
}

// A working file of the import that cannot be written is named, and the
// import stops before the network data file changes: the export stays to be
// imported again.
TEST_F(NetworkImportTest, AWorkingFileThatCannotBeWrittenIsNamedAndTheNetworkStays) {
  // A network without a junction: its problem goes through spr1.in.
  std::string without_junction = body_;
  const std::size_t from = without_junction.find("0 p 10"), to = without_junction.find("#####2");
  without_junction.replace(from, to - from,
                           "0 p 10 2 3 2.5 4 2.0\r\n1 p 0 1 3 .5\r\n2 p 0 1 4 .5\r\n3 o 0 2 1 .5 0 2.5\r\n"
                           "4 o 10 2 2 .5 0 2.0\r\n");
  struct Case {
    std::string exported;
    const char* unwritable;  // made a folder
    std::wstring message;
  };
  const Case cases[] = {
      {body_, "spr.in", L"Не удается записать файл задачи расчета spr.in. Исходные данные расчета не загружены."},
      {without_junction, "spr1.in",
       L"Не удается записать файл задачи расчета spr1.in. Исходные данные расчета не загружены."},
      {body_, nullptr, L"Не удается записать файл rezult1.txt. Исходные данные расчета не изменены."},
  };
  for (const Case& c : cases) {
    Form4State s;
    NetworkFormTexts f;
    hold_a_network(s, f);
    const std::string network = folder_.get("rezult1.txt");
    folder_.put("rezult.ko2", header() + c.exported);
    NetworkImport r;
    if (c.unwritable) {
      std::filesystem::remove(folder_ / c.unwritable);
      std::filesystem::create_directory(folder_ / c.unwritable);
      r = import_network(s, f, L"");
      std::filesystem::remove(folder_ / c.unwritable);
    } else {
      // A disk that fills up after the problem file: the network data file
      // is the larger.
      dorv::testing::FileSizeLimit full(network.size() - 1);
      r = import_network(s, f, L"");
    }
    expect_left_as_it_was(r, f, network, c.message);
    // The problem file may be the new network's: a run imports again.
    EXPECT_EQ(s.imported.NetworkLoaded, c.unwritable ? 1 : 0);
  }
}

}  // namespace
