// The program folder belongs to one running program: its working files are
// the open calculation's. A second copy started on a folder in use is told
// which program holds it and does not go on; the first one's calculation is
// stored whole.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "storage/lock_liveness.h"
#include "tests/scenario/scenario.h"
#include "tests/support/lock_holder.h"
#include "text/strings.h"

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

TEST(ProgramFolder, AFileClaimingTheFileOnlyWaySwitchesNoProtectionOff) {
  // A program of this computer that runs, as its lock file says, which
  // claims the lock is held by the file alone: the second copy is refused,
  // and not offered a take-over while that program runs.
  ScenarioFolder folder(false, quick_folder());
  dorv::testing::LockHeldByAnotherProcess running(folder.beside("sleeper.lck"), "");
  ASSERT_TRUE(running.held());
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  dorv::write_bytes(folder.dir() / "dorv.lck", std::string(host) + " " + std::to_string(running.pid()) +
                                                   "\r\n0123456789abcdef0123456789abcdef\r\nfile\r\n");
  const auto refused = folder.run("answer OK\nshow Form1.ListView1\n");
  EXPECT_EQ(refused.exit_code, 0) << refused.err;
  EXPECT_NE(refused.out.find("MSGBOX Предупреждение | В папке " + folder.dir().string() +
                             " уже работает программа ВИРН-Дорв (компьютер «" + host + "», процесс " +
                             std::to_string(running.pid()) + ", с "),
            std::string::npos)
      << refused.out;
  EXPECT_NE(refused.out.find(").\\nВторая копия программы в этой папке работать не может."), std::string::npos)
      << refused.out;
  EXPECT_EQ(refused.out.find("Снять блокировку?"), std::string::npos) << refused.out;
  EXPECT_EQ(refused.out.find("ListView1"), std::string::npos) << "the second copy went on";
  // That program gone, the lock is taken over without a box: the program
  // starts, and leaves no lock behind.
  running.let_go();
  const auto taken = folder.run("show Form1.ListView1\n");
  EXPECT_EQ(taken.exit_code, 0) << taken.err;
  EXPECT_EQ(taken.out.find("MSGBOX"), std::string::npos) << taken.out;
  EXPECT_NE(taken.out.find("Form1.ListView1 ="), std::string::npos) << taken.out;
  EXPECT_FALSE(fs::exists(folder.dir() / "dorv.lck"));
}

TEST(ProgramFolder, AClonesLockTakenBeforeThisComputerBootedIsNeverTakenForItsOwn) {
  // A computer made from the same image as this one (this machine
  // identity, a boot of its own) runs the program on this folder through a
  // share whose kernel locks stay on each client; it took the lock before
  // this computer booted. Nobody can tell from here whether it runs: the
  // second copy does not start at once, and leaves its lock alone.
  ScenarioFolder folder(false, quick_folder());
  dorv::ProcessIdentity twin = dorv::this_process();
  twin.host = "twin";
  // A boot of its own, never this computer's, whatever this computer recorded.
  const std::string digits = dorv::random_hex(32);
  twin.boot = digits.substr(0, 8) + "-" + digits.substr(8, 4) + "-" + digits.substr(12, 4) + "-" +
              digits.substr(16, 4) + "-" + digits.substr(20);
  const std::string text = dorv::holder_text(twin, "0123456789abcdef0123456789abcdef", 1);
  dorv::write_bytes(folder.dir() / "dorv.lck", text);
  const auto refused = folder.run("answer Cancel\nshow Form1.ListView1\n");
  EXPECT_EQ(refused.exit_code, 0) << refused.err;
  EXPECT_NE(refused.out.find("MSGBOX Предупреждение | В папке " + folder.dir().string() +
                             " уже работает программа ВИРН-Дорв (компьютер «twin», процесс "),
            std::string::npos)
      << refused.out;
  EXPECT_NE(refused.out.find("Снять блокировку?"), std::string::npos) << refused.out;
  EXPECT_EQ(refused.out.find("ListView1"), std::string::npos) << "the second copy went on";
  EXPECT_EQ(dorv::read_bytes(folder.dir() / "dorv.lck"), text);
}

TEST(ProgramFolder, SomethingElseAtALocksNameIsToldByNameAndNothingWaitsOnIt) {
  // Each run bounded: a program that waits on what stands there fails the
  // test instead of hanging it.
  const struct {
    const char* what;
    const char* lock;
    bool fifo;
    std::string script, told;
  } cases[] = {
      {"a FIFO as the program folder's lock", "dorv.lck", true, "answer OK\nshow Form1.ListView1\n",
       "»: на этом месте находится именованный канал, а не файл.\\nРабота невозможна. | OK -> OK"},
      {"a folder as the program folder's lock", "dorv.lck", false, "answer OK\nshow Form1.ListView1\n",
       "»: на этом месте находится папка.\\nРабота невозможна. | OK -> OK"},
      {"a FIFO as the register's lock", "prr.lck", true, "answer OK\nclick Form1.Command2\n",
       "»: на этом месте находится именованный канал, а не файл. | OK -> OK"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScenarioFolder folder(false, quick_folder());
    folder.run_through("timeout 60 ");
    const fs::path lock = folder.dir() / c.lock;
    if (c.fifo)
      ASSERT_EQ(::mkfifo(lock.c_str(), 0666), 0);
    else
      fs::create_directories(lock);
    const auto r = folder.run(c.script);
    EXPECT_EQ(r.exit_code, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("Не удалось создать файл «" + lock.string() + c.told), std::string::npos) << r.out;
  }
}

}  // namespace
