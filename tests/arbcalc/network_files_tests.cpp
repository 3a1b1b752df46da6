// The import's working files: the export read and deleted, the problem file
// written before the network data file, and a file that cannot be written
// told with the form's values as they were.
#include <gtest/gtest.h>

#include "arbcalc/network_files.h"
#include "arbmodel/form_texts.h"
#include "tests/support/failing_writes.h"
#include "tests/support/network_export.h"

namespace {

using namespace dorv;
using namespace dorv::arb;

class NetworkFilesTest : public dorv::testing::NetworkExportTest {
 protected:
  // The form holds an imported network and the results of its run.
  void hold_a_network(Form4State& s, NetworkFormTexts& f) {
    folder_.put("rezult.ko2", exported(body_));
    ASSERT_TRUE(import_network(s, f, L"").messages.empty());
    EXPECT_EQ(folder_.get("rezult1.txt"), body_);
    EXPECT_FALSE(folder_.has("rezult.ko2"));
    f.Text5 = kResults;
    f.Text20 = L" 0.13";
  }
};

// A working file of the import that cannot be written is named, and the
// import stops before the network data file changes: the export stays to be
// imported again, and the form keeps its fields, results and scheme.
TEST_F(NetworkFilesTest, AWorkingFileThatCannotBeWrittenIsNamedAndTheNetworkStays) {
  struct Case {
    std::string exported;
    const char* unwritable;  // made a folder
    std::wstring message;
  };
  const Case cases[] = {
      {body_, "spr.in", L"Не удается записать файл задачи расчета spr.in. Исходные данные расчета не загружены."},
      {without_junction(), "spr1.in",
       L"Не удается записать файл задачи расчета spr1.in. Исходные данные расчета не загружены."},
      {body_, nullptr, L"Не удается записать файл rezult1.txt. Исходные данные расчета не изменены."},
  };
  for (const Case& c : cases) {
    Form4State s;
    NetworkFormTexts f;
    hold_a_network(s, f);
    const std::string network = folder_.get("rezult1.txt");
    folder_.put("rezult.ko2", exported(c.exported));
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
    ASSERT_EQ(r.messages.size(), 1u) << to_utf8(c.message);
    EXPECT_EQ(r.messages[0].text, c.message);
    EXPECT_TRUE(r.messages[0].file_fault && r.left_as_it_was);
    EXPECT_FALSE(r.export_converted || r.head_lines_read || r.groups_stacked || r.scheme);
    EXPECT_EQ(f.Text5, kResults);
    EXPECT_EQ(f.Text20, L" 0.13");
    EXPECT_TRUE(f.SchemeShown);
    EXPECT_EQ(folder_.get("rezult1.txt"), network);
    EXPECT_TRUE(folder_.has("rezult.ko2"));
    // The problem file may be the new network's: a run imports again.
    EXPECT_EQ(s.imported.NetworkLoaded, c.unwritable != nullptr);
  }
}

}  // namespace
