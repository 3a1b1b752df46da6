// A command file started by a form runs with a console window of its own
// under the desktop front end.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <thread>
#include <string>

#include "platform/form.h"
#include "qtfront/console.h"
#include "qtfront/qthost.h"
#include "support.h"
#include "tests/support/grid_files.h"
#include "tests/support/processes.h"
#include "tests/support/program_folder.h"

using namespace dorv::ui;
using dorv::front::ConsoleWindow;
using dorv::front::QtHost;
using dorv::testing::live_members;
using dorv::testing::ProgramFolder;

namespace {

// A button that starts a command file and waits, a second at a time, until
// the command file has removed the flag file prom.in.
class Waiter : public Form {
 public:
  Waiter(std::filesystem::path folder, std::wstring command)
      : Form(L"Waiter"), folder_(std::move(folder)), command_(std::move(command)) {
    Command1.on_click = [this] {
      started = host().start_command_file(folder_, command_);
      while (started && std::filesystem::exists(folder_ / "prom.in") && seconds < 60) {
        host().wait_one_second();
        ++seconds;
      }
    };
  }
  CommandButton& Command1 = add<CommandButton>(L"Command1", {120, 120, 1200, 400});
  bool started = false;
  int seconds = 0;

 private:
  std::filesystem::path folder_;
  std::wstring command_;
};

// Watches the console windows while the form's procedure waits.
struct ConsoleWatch {
  QtHost& host;
  QTimer timer;
  QString seen;
  bool shown = false;
  qint64 group = 0;
  std::function<void(ConsoleWindow*)> on_output;  // once output arrived
  explicit ConsoleWatch(QtHost& h) : host(h) {
    QObject::connect(&timer, &QTimer::timeout, [this] {
      const auto consoles = host.consoles();
      if (consoles.empty()) return;
      ConsoleWindow* c = consoles.front();
      shown = shown || c->isVisible();
      group = c->process_group();
      seen = c->output();
      if (!seen.isEmpty() && on_output) std::exchange(on_output, nullptr)(c);
    });
    timer.start(50);
  }
};

class Console : public ::testing::Test {
 protected:
  Console() { dorv::test::app(); }
  ~Console() override { dorv::test::settle(); }
};

}  // namespace

TEST_F(Console, ShowsTheCommandFilesOutputAndClosesWhenItEnds) {
  QtHost host;
  ProgramFolder f;
  f.put("prom.in", "");
  f.put("hello.bat", "echo 'Расчет начат'\nsleep 1\necho 'Расчет закончен'\nrm -f prom.in\n");
  Waiter form(f.dir(), L"hello.bat");
  form.show();
  ConsoleWatch watch(host);
  watch.on_output = [](ConsoleWindow* c) { dorv::test::screenshot(c, QStringLiteral("console.png")); };
  form.Command1.click();
  EXPECT_TRUE(form.started);
  EXPECT_TRUE(watch.shown);
  EXPECT_TRUE(watch.seen.contains(QStringLiteral("Расчет начат"))) << watch.seen.toStdString();
  for (int i = 0; i < 40 && !host.consoles().empty(); ++i) QTest::qWait(50);
  EXPECT_TRUE(host.consoles().empty());
  EXPECT_FALSE(host.command_file_running());
  EXPECT_FALSE(host.start_command_file(f.dir(), L"missing.bat"));
  form.unload();
}

TEST_F(Console, ClosingTheWindowStopsTheSolverAndTheWaitEnds) {
  QtHost host;
  ProgramFolder f;
  f.install(GRIDSOLVE_EXE, "gridsolve");
  f.install(PROM2_BAT, "prom2.bat");
  // A grid slow enough to be stopped halfway: 195 shifts, seconds of work.
  f.put("spr.in", dorv::testing::grid_parameter_text({3, 3, 200, 40, 13.97, 110, 10, 0.47, 24, 0.01, 0, 0, 1.5, 110, 0, 2, 1}));
  f.put("spr.out", "stale");
  f.put("prom.in", "");
  Waiter form(f.dir(), L"prom2.bat");
  form.show();
  ConsoleWatch watch(host);
  bool closed_while_running = false;
  watch.on_output = [&](ConsoleWindow* c) {
    // The solver's heading is there; the user closes the window meanwhile.
    closed_while_running = c->running();
    c->close();
  };
  form.Command1.click();
  ASSERT_TRUE(form.started);
  EXPECT_TRUE(watch.shown);
  EXPECT_TRUE(closed_while_running) << "the solver ended before its window could be closed";
  EXPECT_TRUE(watch.seen.contains(QStringLiteral("Программа расчета"))) << watch.seen.toStdString();
  EXPECT_LT(form.seconds, 30);
  EXPECT_FALSE(f.has("prom.in"));      // the command file's own clean-up ran
  EXPECT_EQ(f.get("spr.out"), "");     // and left no result of a stopped run
  for (int i = 0; i < 40 && live_members(watch.group) > 0; ++i) QTest::qWait(50);
  EXPECT_EQ(live_members(watch.group), 0);  // the solver is gone too
  form.unload();
}

// The program that started a command file is killed: the command file and
// the solver it runs end with it within a few seconds, even a solver that
// prints nothing for a long time, or one that ignores the hang-up; and the
// answer it would have written later never comes.
TEST(ConsoleProgram, KilledProgramTakesItsCommandFileAndSolverWithIt) {
  using namespace std::chrono_literals;
  struct Case {
    const char* solver;
    const char* name;
  };
  const Case cases[] = {
      {"sleep 30", "a silent solver"},
      {"trap '' HUP; sleep 30", "a solver that ignores a hang-up"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFolder f;
    f.put("prom.in", "");
    f.put("slow.bat", std::string("echo 'Расчет начат'\n: > taken\n(") + c.solver +
                          "; echo late > spr.out; rm -f prom.in)\n");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t program = ::fork();
    if (program == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::execl(CONSOLE_PROGRAM, CONSOLE_PROGRAM, f.dir().c_str(), "slow.bat", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    // Whatever the test finds, the program does not outlive it.
    struct Reap {
      pid_t pid;
      ~Reap() {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
    } reap{program};
    char said[16] = {};
    ASSERT_GT(::read(out[0], said, sizeof said - 1), 0);
    ::close(out[0]);
    ASSERT_STREQ(said, "started\n");
    for (int i = 0; i < 500 && !f.has("taken"); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(f.has("taken"));
    const auto run = dorv::testing::processes_of(program, f.dir());
    ASSERT_GE(run.size(), 2u);  // the command file and its solver at least

    ::kill(program, SIGKILL);
    const auto gone_after = dorv::testing::time_until_gone(run, 20s);
    std::printf("%s: the run was gone %lld ms after the kill\n", c.name, static_cast<long long>(gone_after.count()));
    EXPECT_LT(gone_after, 3s);
    EXPECT_TRUE(dorv::testing::alive_of(run).empty());
    EXPECT_FALSE(f.has("spr.out"));
  }
}
