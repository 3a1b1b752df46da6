// The program folder belongs to one running program: its working files are
// the open calculation's. A second copy started on a folder in use is told
// which program holds it and does not go on; the first one's calculation is
// stored whole.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "tests/scenario/scenario.h"

namespace {

using dorv::scenario_test::quick_folder;
using dorv::scenario_test::ScenarioFolder;
namespace fs = std::filesystem;

TEST(ProgramFolder, ASecondCopyOnAFolderInUseIsToldWhoHoldsItAndTouchesNothing) {
  ScenarioFolder folder(true, quick_folder());
  ASSERT_EQ(folder.run("show Form1.ListView1\n").exit_code, 0);
  const std::string stored = dorv::read_bytes(folder.dir() / "perform" / "3in.prr");
  const fs::path opened = folder.beside("opened"), closed = folder.beside("closed");
  // The first copy opens 3-R and renames it; the second starts meanwhile.
  auto first = std::async(std::launch::async, [&] {
    return folder.run("select Form1.ListView1 3-R\nclick Form1.Command1\ntype Form2.Text3 Новое имя\ntouch " +
                          opened.string() + "\nawait " + closed.string() + "\nanswer Yes\nclick Form2.Command3\n",
                      "-first");
  });
  for (int k = 0; k < 3000 && !fs::exists(opened); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(opened));
  const auto second = folder.run("answer OK\nshow Form1.ListView1\n", "-second");
  dorv::write_bytes(closed, "");
  const auto one = first.get();
  EXPECT_EQ(one.exit_code, 0) << one.err;
  EXPECT_EQ(second.exit_code, 0) << second.err;
  EXPECT_NE(second.out.find("MSGBOX Предупреждение | В папке " + folder.dir().string() +
                            " уже работает программа ВИРН-Дорв ("),
            std::string::npos)
      << second.out;
  EXPECT_NE(second.out.find("Вторая копия программы в этой папке работать не может."), std::string::npos);
  EXPECT_EQ(second.out.find("ListView1"), std::string::npos) << "the second copy went on";
  // The first copy's working files were left alone: its calculation is
  // stored renamed, under its own number.
  EXPECT_EQ(one.out.find("Не найден"), std::string::npos) << one.out;
  EXPECT_NE(dorv::read_bytes(folder.dir() / "perform" / "3in.prr"), stored);
  EXPECT_NE(folder.get("prr.kat").find(L" 3-R\r\n21/11\r\nНовое имя\r\n"), std::wstring::npos) << dorv::to_utf8(folder.get("prr.kat"));
  EXPECT_FALSE(fs::exists(folder.dir() / "dorv.lck"));
}

}  // namespace
