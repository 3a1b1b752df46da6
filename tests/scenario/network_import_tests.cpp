// "Загрузка данных" on an open network form whose export the graphics
// application writes meanwhile: an export that cannot be taken, or a disk
// that fills up on the way, leaves the form with the network it had.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/scenario/scenario.h"
#include "tests/support/left_by_a_save.h"
#include "tests/support/system_call_faults.h"

namespace {

using dorv::scenario_test::ScenarioFolder;
namespace fs = std::filesystem;

// What the form shows of its network: fields, results, section table and
// the places of its groups.
const std::string kShowNetwork =
    "show Form4.Text8\nshow Form4.Text3\nshow Form4.Text1(0)\nshow Form4.Text1(3)\nshow Form4.Text5(0)\n"
    "show Form4.Text6(0)\nshow Form4.Text4\nlayout Form4\n";

// Opens the stored network 2-T; at "touch opened" in the script the
// graphics application writes `exported` with the example's scheme as
// rezult.ko2 and rezult.kms, and the script goes on at "await exported".
ScenarioFolder::Result run_with_export(const ScenarioFolder& folder, const std::string& exported,
                                       const std::string& script) {
  const std::string scheme = dorv::read_bytes(folder.dir() / "export" / "sklad.kms");
  std::atomic<bool> ended = false;
  std::thread graphics([&] {
    while (!ended && !fs::exists(folder.dir() / "opened")) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    dorv::write_bytes(folder.dir() / "rezult.ko2", exported);
    dorv::write_bytes(folder.dir() / "rezult.kms", scheme);
    dorv::write_bytes(folder.dir() / "exported", "");
  });
  const auto r = folder.run("select Form1.ListView1 2-T\nclick Form1.Command1\nclick Form4.Command8\n" + script);
  ended = true;
  graphics.join();
  return r;
}

// The example's export with the pipe count of a node line of the drawing at
// 6148914691236517888 and the line 4096 fields long, its pipe repeated:
// three times the count wraps around to fewer fields than the line holds.
std::string export_with_huge_pipe_count(const ScenarioFolder& folder) {
  std::string exported = dorv::read_bytes(folder.dir() / "export" / "sklad.ko2");
  const std::string node = "\r\n6 8 4.5 1 3 2 25 0 0 0 0 0 0 0 0 0 0\r\n";
  std::string huge = "\r\n6 8 4.5 6148914691236517888";
  for (int k = 0; k < 1364; ++k) huge += " 3 2 25";
  return exported.replace(exported.find(node), node.size(), huge + "\r\n");
}

}  // namespace

TEST(NetworkImport, ARefusedExportLeavesTheFormWithTheNetworkItHad) {
  ScenarioFolder folder;
  ASSERT_TRUE(folder.export_example());
  folder.put_graphics_link();  // 2-T keeps its drawing
  const auto r = run_with_export(folder, export_with_huge_pipe_count(folder),
                                 kShowNetwork + "touch opened\nawait exported\nanswer Yes\nanswer OK\n"
                                                "click Form4.Command4\n" + kShowNetwork);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string asked =
      "MSGBOX Загрузка данных | Загрузить исходные данные для расчета, подготовленные с помощью графического "
      "приложения? | Yes/No -> Yes\n"
      "MSGBOX Сообщение | Данные, подготовленные графическим приложением (rezult.ko2), не могут быть загружены: у "
      "узла 6 не хватает данных труб (строка 48). Исходные данные расчета не изменены. | OK -> OK\n";
  const std::size_t at = r.out.find(asked);
  ASSERT_NE(at, std::string::npos) << r.out;
  // The form shows what it showed before, in the same places.
  EXPECT_EQ(r.out.substr(at + asked.size()), r.out.substr(0, at) + "END\n");
  EXPECT_NE(r.out.find("Form4.Text8 =  18/02\n"), std::string::npos) << r.out;
  EXPECT_EQ(dorv::read_bytes(folder.dir() / "rezult1.txt"), dorv::read_bytes(folder.dir() / "perform" / "2in.prr"));
  EXPECT_TRUE(folder.has("rezult.ko2"));
}

// The disk fills up while the problem file is written: told, naming the
// file; the form keeps its network, and the export, kept, is imported once
// there is room again.
TEST(NetworkImport, AProblemFileThatCannotBeWrittenIsToldAndTheExportStays) {
  ScenarioFolder folder;
  ASSERT_TRUE(folder.export_example());
  folder.put_graphics_link();
  // Nodes without links make the problem file larger than the room left,
  // and the transcript so far smaller.
  std::string exported = dorv::read_bytes(folder.dir() / "export" / "sklad.ko2");
  std::string unlinked;
  for (int n = 16; n < 116; ++n) unlinked += std::to_string(n) + " v 14 0\r\n";
  exported.insert(exported.find("#####2"), unlinked);

  const auto r = run_with_export(folder, exported,
                                 "touch opened\nawait exported\nfile-size-limit 1000\nanswer Yes\nanswer OK\n"
                                 "click Form4.Command4\nfile-size-limit off\n" + kShowNetwork +
                                     "answer Yes\nclick Form4.Command4\nshow Form4.Text8\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string told =
      "MSGBOX Сообщение | Не удается записать файл задачи расчета spr.in. Исходные данные расчета не загружены. | OK "
      "-> OK\n";
  const std::size_t at = r.out.find(told);
  ASSERT_NE(at, std::string::npos) << r.out;
  const std::size_t shown = at + told.size();
  const std::string before = folder.run("select Form1.ListView1 2-T\nclick Form1.Command1\nclick Form4.Command8\n" +
                                        kShowNetwork).out;
  ASSERT_GT(before.size(), 4u);
  EXPECT_EQ(r.out.substr(shown, before.size() - 4), before.substr(0, before.size() - 4));  // without its "END"
  EXPECT_TRUE(r.out.ends_with("Form4.Text8 =  24/07\nEND\n")) << r.out;
}

// "Загрузка данных" after netexport was killed while it put an export in
// place in the program folder, over an earlier one, between its scheme and
// its network file: the form loads the new export whole (its journal stood),
// never the earlier network with the new scheme, and nothing of the cut is
// left in the folder.
TEST(NetworkImport, AnExportCutWhileItsFilesArePutInPlaceIsLoadedWhole) {
  if (!dorv::testing::system_call_faults_available())
    GTEST_SKIP() << "strace cannot stop a program at its system calls here";
  ScenarioFolder folder;
  ASSERT_TRUE(folder.export_example());
  folder.put_graphics_link();  // 2-T keeps its drawing
  const std::wstring network = folder.get("export/sklad.ko2");
  const std::wstring body = network.substr(network.find(L"24/07")), scheme = folder.get("export/sklad.kms");
  std::string earlier = dorv::read_bytes(NETEXPORT_EXAMPLE);
  earlier.replace(earlier.find("pipe 5 10 2 25"), 14, "pipe 5 10 2 25\npipe 9 11 3 25\nnode 11 -60 60 3");
  dorv::write_bytes(folder.beside("earlier.net"), earlier);
  const std::string netexport = "'" + std::string(NETEXPORT_EXE) + "' -t '" + (folder.dir() / "trub.inf").string() +
                                "' -o '" + folder.dir().string() + "' ";
  std::atomic<bool> ended = false;
  std::thread graphics([&] {
    while (!ended && !fs::exists(folder.dir() / "opened")) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::system((netexport + "'" + folder.beside("earlier.net").string() + "'").c_str());
    // Killed at its third rename, the network file's: the scheme is in place.
    std::system((dorv::testing::with_fault_at("rename", 3) + netexport + "'" + NETEXPORT_EXAMPLE + "' 2> /dev/null").c_str());
    dorv::write_bytes(folder.dir() / "exported", "");
  });
  const auto r = folder.run(
      "select Form1.ListView1 2-T\nclick Form1.Command1\ntouch opened\nawait exported\nanswer Yes\n"
      "click Form4.Command4\n");
  ended = true;
  graphics.join();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(folder.get("rezult1.txt"), body);
  EXPECT_EQ(folder.get("rezult.kms"), scheme);
  for (const auto& e : fs::directory_iterator(folder.dir()))
    EXPECT_FALSE(dorv::testing::left_by_a_save(e.path().filename().string())) << e.path();
}
