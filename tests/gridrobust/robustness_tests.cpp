// The console solvers under bad input: the inputs that once gave a non-finite
// result reported as success, a stale result after a refusal or a run that
// did not end, and a bounded fuzz test of every program on mutations of the
// test grids.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "solvers/common/gridparams.h"
#include "solvers/common/resultfile.h"
#include "solvers/gridio/gridio.h"
#include "solvers/gridio/position.h"
#include "solvers/gridsolve/gridsolve.h"
#include "standins/optimer/answer.h"
#include "standins/optimer/network_solver.h"
#include "standins/optimer/problem.h"
#include "tests/support/grid_files.h"
#include "tests/support/program_folder.h"
#include "text/codepage.h"
#include "text/number.h"

namespace fs = std::filesystem;
using namespace dorv;
using dorv::testing::grid_parameter_text;
using dorv::testing::ProgramFolder;

namespace {

// ------------------------------------------------------------ running a program

struct Outcome {
  int code = -1;       // exit code when the program ended by itself
  int signal = 0;      // the signal that ended it (a crash)
  bool hung = false;   // still running at the time limit (then killed)
  double seconds = 0;
  long max_rss_kib = 0;  // its largest resident memory
};

// How a program is run, beyond its folder and arguments.
struct RunAs {
  fs::path console;               // where its console output goes; empty: thrown away
  std::size_t address_space = 0;  // a bound on its memory, as "ulimit -v" sets it; 0: none
  // As a user whom the folders' permissions bind: the superuser, whom they
  // do not bind, runs it as nobody.
  bool bound_by_permissions = false;
};

constexpr uid_t kNobody = 65534;

// Runs argv[0] from the folder with the given arguments, in a process group
// of its own so that a hang is ended with everything it started.
Outcome run_in(const fs::path& dir, const std::vector<std::string>& argv, double limit_seconds,
               const RunAs& how = {}) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    if (chdir(dir.c_str()) != 0) _exit(126);
    const char* console = how.console.empty() ? "/dev/null" : how.console.c_str();
    if (!freopen(console, "w", stdout) || dup2(fileno(stdout), STDERR_FILENO) < 0) _exit(126);
    if (how.address_space) {
      const rlimit bound{how.address_space, how.address_space};
      if (setrlimit(RLIMIT_AS, &bound) != 0) _exit(126);
    }
    if (how.bound_by_permissions && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
      _exit(126);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  Outcome o;
  if (pid < 0) return o;
  setpgid(pid, pid);
  const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  pollfd p{fd, POLLIN, 0};
  const int ready = fd >= 0 ? poll(&p, 1, static_cast<int>(limit_seconds * 1000)) : 1;
  if (ready == 0) {
    o.hung = true;
    kill(-pid, SIGKILL);
  }
  if (fd >= 0) close(fd);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (WIFEXITED(status)) o.code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
  o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  o.max_rss_kib = usage.ru_maxrss;
  return o;
}

// spr.out and the solver's files: nothing in them but finite numbers of a
// sensible size (code page 866 text).
bool sensible(const std::string& bytes, double bound) {
  return solvers::numbers_sensible(from_cp866(bytes), bound);
}

std::string shorten(const std::string& s) { return s.size() > 1500 ? s.substr(0, 1500) + "..." : s; }

// Seconds beyond which a program's run on one input file counts as a hang.
constexpr double kRunLimitForAFile = 60.0;

// ------------------------------------------------------------ the grids

// Values in file order, see grid_files.h. A gridsolve grid with a cross-pipe
// and a ring, and a grid of the scan (no height, feed on main 1).
const std::vector<double> kSolveGrid = {3, 3.5, 6, 4, 13.97, 110, 10, 0.47, 5, 0.01, 110, 4, 1.5, 28, 40, 1, 1};
const std::vector<double> kScanGrid = {3, 3, 4, 3, 110, 572, 10, 0.47, 3, 0.0005, 572, -4, 0, 572, 300, 0, 0};

void install_all(const ProgramFolder& f) {
  f.install(GRIDSOLVE_EXE, "gridsolve");
  f.install(GRIDSCAN_EXE, "gridscan");
  f.install(GRIDIO_EXE, "gridio");
  f.install(OPTIMER_EXE, "optimer");
}

// The problem and answer of position 1 1 of the scan grid, as gridio and the
// network solver leave them.
std::pair<std::string, std::string> position_files() {
  ProgramFolder f;
  install_all(f);
  f.put("spr.in", grid_parameter_text(kScanGrid));
  EXPECT_EQ(run_in(f.dir(), {"./gridio", "i", "1", "1"}, 10).code, 0);
  EXPECT_EQ(run_in(f.dir(), {"./optimer", "spr1_1.in"}, 10).code, 0);
  return {f.get("spr1_1.in"), f.get("spr1_1.out")};
}

}  // namespace

// ------------------------------------------------------------ the reproducers

TEST(BadInput, ReproducersAreRefusedWithAnEmptySprOut) {
  auto with = [](std::vector<double> v, std::initializer_list<std::pair<int, double>> changes) {
    for (const auto& [line, value] : changes) v[static_cast<std::size_t>(line - 1)] = value;
    return grid_parameter_text(v);
  };
  const auto [problem, answer] = position_files();
  // The answer with a feed head of 1e308 (its second number).
  const std::size_t head = answer.find(' ') + 1;
  const std::string huge_head = answer.substr(0, head) + "1e308" + answer.substr(answer.find(' ', head));
  std::string blanks = grid_parameter_text(kScanGrid);
  blanks.insert(blanks.find("\r\n") + 2, std::string(300000, ' '));
  std::string infinite = grid_parameter_text(kSolveGrid);
  infinite.replace(infinite.find("13.97"), 5, "1e999");

  struct Case {
    const char* what;
    std::vector<std::string> argv;
    std::string spr_in;
    std::string answer;  // spr1_1.out, when the case needs one
    int code;
    std::string says;    // part of the console text
  };
  const Case cases[] = {
      {"second main of no capacity with a ring", {"./gridsolve"}, with(kSolveGrid, {{14, 0}}), "", 3, "Строка 14:"},
      {"branch-line spacing of 3,000,000 m", {"./gridsolve"}, with(kSolveGrid, {{2, 3e6}}), "", 3, "Строка 2:"},
      {"a number beyond the arithmetic", {"./gridsolve"}, infinite, "", 3, "Строка 5:"},
      {"a riser of 1e-300 m", {"./gridsolve"}, with(kSolveGrid, {{13, 1e-300}}), "", 3, "Строка 13:"},
      {"a tolerance no arithmetic reaches", {"./gridsolve"}, with(kSolveGrid, {{10, 1e-300}}), "", 5,
       "Погрешность перестала уменьшаться."},
      {"no spr.in", {"./gridsolve"}, "", "", 2, "Не найден файл  spr.in !"},
      {"an answer with a feed head of 1e308", {"./gridio", "o", "1", "1"}, grid_parameter_text(kScanGrid), huge_head, 5,
       "не является решением"},
      {"a shift off the grid", {"./gridio", "o", "9", "1"}, grid_parameter_text(kScanGrid), answer, 4,
       "Недопустимые значения сдвига"},
      {"a short answer", {"./gridio", "o", "1", "1"}, grid_parameter_text(kScanGrid), answer.substr(0, 40), 7,
       "Нет полного ответа"},
      {"gridio: second main of no capacity with a cross-pipe", {"./gridio", "o", "1", "1"},
       with(kScanGrid, {{14, 0}}), answer, 3, "Строка 14:"},
      {"gridio: a tolerance that is no number", {"./gridio", "i", "1", "1", "x"}, grid_parameter_text(kScanGrid), "", 1,
       "Неправильные параметры программы gridio.exe!"},
      {"a line of 300,000 blanks before a number", {"./gridscan"}, blanks, "", 0, "Расчет спринклерной системы"},
      {"gridscan: a feed offset of 1e-308 on a grid without cross-pipe", {"./gridscan"},
       with(kScanGrid, {{11, 0}, {12, 1e-308}}), "", 3, "Недопустимые параметры"},
      {"gridscan: a bad command line", {"./gridscan", "x"}, grid_parameter_text(kScanGrid), "", 1,
       "Неправильные параметры программы gridscan.exe!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramFolder f;
    install_all(f);
    if (!c.spr_in.empty()) f.put("spr.in", c.spr_in);
    if (!c.answer.empty()) f.put("spr1_1.out", c.answer);
    f.put("spr.out", "report of an earlier grid");
    std::string console;
    std::string command;
    for (const auto& a : c.argv) command += a + " ";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(f.run(command, &console), c.code) << console;
    // A refusal ends at once; the bound only tells a refusal from a solver
    // that went on to compute (or hung), with room for a loaded machine
    // running the sanitizer build.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 60.0);
    EXPECT_NE(console.find(c.says), std::string::npos) << console;
    if (c.code == 0)
      EXPECT_TRUE(sensible(f.get("spr.out"), solvers::kMaxResultValue)) << f.get("spr.out");
    else if (c.argv.size() > 1 && c.argv[1] == "i")  // a problem file is refused; spr.out is not its business
      EXPECT_EQ(f.get("spr.out"), "report of an earlier grid");
    else
      EXPECT_EQ(f.get("spr.out"), "");
  }

  // A feed offset of 1e-308 along a cross-pipe is the feed at its end: a
  // finite report, as for the offset 0.
  ProgramFolder f;
  install_all(f);
  f.put("spr.in", with(kSolveGrid, {{12, 1e-308}}));
  ASSERT_EQ(f.run("GRIDSOLVE_SEED=3 ./gridsolve"), 0);
  const std::string tiny = f.get("spr.out");
  f.put("spr.in", with(kSolveGrid, {{12, 0}}));
  ASSERT_EQ(f.run("GRIDSOLVE_SEED=3 ./gridsolve"), 0);
  EXPECT_EQ(tiny, f.get("spr.out"));
  EXPECT_TRUE(sensible(tiny, solvers::kMaxResultValue));
}

// ------------------------------------------------------------ the inputs' files

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's shadow memory alone is far past any bound "ulimit -v"
// would set for the program.
constexpr bool kMemoryCanBeBound = false;
#else
constexpr bool kMemoryCanBeBound = true;
#endif

// A program's run in a folder of its own: its exit, its console text and
// its memory.
struct Verdict {
  Outcome outcome;
  std::string console;
};

Verdict run_program(const ProgramFolder& f, const std::vector<std::string>& argv, const RunAs& how = {}) {
  RunAs as = how;
  const fs::path console = fs::path(f.dir().string() + ".console");
  as.console = console;
  Verdict v;
  v.outcome = run_in(f.dir(), argv, kRunLimitForAFile, as);
  v.console = read_bytes(console);
  fs::remove(console);
  return v;
}

// A file of the given size that takes no disk: holes after what it holds.
void sparse_file(const fs::path& path, const std::string& head, std::uintmax_t size) {
  write_bytes(path, head);
  fs::resize_file(path, size);
}

const std::vector<std::string> kGridSolve = {"./gridsolve"}, kGridIo = {"./gridio", "i", "1", "1"},
                               kGridScan = {"./gridscan"}, kOptimer = {"./optimer", "net.in"};

}  // namespace

TEST(HugeInput, EveryInputIsJudgedByWhatItsFormatHoldsNotByItsSize) {
  constexpr std::uintmax_t kEightGiB = std::uintmax_t{8} << 30;
  constexpr std::size_t kBound = std::size_t{400} << 20;  // "ulimit -v" of 400 MiB
  const auto [problem, answer] = position_files();
  struct Case {
    const char* what;
    std::vector<std::string> argv;
    std::function<void(const ProgramFolder&)> prepare;
    int code;
    std::string says;
    std::size_t address_space = 0;
  };
  const std::string too_large = "«spr.in»: файл слишком велик.";
  auto zeros = [](const char* name, std::uintmax_t size) {
    return [=](const ProgramFolder& f) { sparse_file(f / name, "", size); };
  };
  const std::vector<Case> cases = {
      {"gridsolve: spr.in of 8 GiB of zeros", kGridSolve, zeros("spr.in", kEightGiB), 2, too_large},
      {"gridscan: spr.in of 8 GiB of zeros", kGridScan, zeros("spr.in", kEightGiB), 2, too_large},
      {"gridio: spr.in of 8 GiB of zeros", kGridIo, zeros("spr.in", kEightGiB), 2, too_large},
      {"gridio: a position's answer of 8 GiB", {"./gridio", "o", "1", "1"},
       [](const ProgramFolder& f) {
         f.put("spr.in", grid_parameter_text(kScanGrid));
         sparse_file(f / "spr1_1.out", "", kEightGiB);
       },
       7, "«spr1_1.out»: файл слишком велик."},
      {"gridscan: a solver that leaves an answer of 8 GiB", kGridScan,
       [](const ProgramFolder& f) {
         f.put("spr.in", grid_parameter_text(kScanGrid));
         f.put("optimer", "#!/bin/sh\ntruncate -s 8G \"${1%.in}.out\"\n");
         fs::permissions(f / "optimer", fs::perms::owner_all);
       },
       7, "«spr1_1.out»: файл слишком велик."},
      {"optimer: a problem of 8 GiB of zeros", kOptimer, zeros("net.in", kEightGiB), 5,
       "(строка 1):\nстрока 1 длиннее 65536 знаков"},
      {"optimer: a network, then 8 GiB without a line end", kOptimer,
       [&](const ProgramFolder& f) { sparse_file(f / "net.in", problem, kEightGiB); }, 5, "длиннее 65536 знаков"},
      {"optimer: a network, its blank line, then 8 GiB", kOptimer,
       [&](const ProgramFolder& f) { sparse_file(f / "net.in", problem + "\n", kEightGiB); }, 0, ""},
      // Just under the bound on the memory, which the file's size alone
      // once took up.
      {"gridsolve: spr.in of 399 MiB under 400 MiB", kGridSolve, zeros("spr.in", kBound - (1 << 20)), 2, too_large,
       kBound},
      {"gridscan: spr.in of 399 MiB under 400 MiB", kGridScan, zeros("spr.in", kBound - (1 << 20)), 2, too_large,
       kBound},
      {"gridio: spr.in of 399 MiB under 400 MiB", kGridIo, zeros("spr.in", kBound - (1 << 20)), 2, too_large, kBound},
      {"gridsolve: its values, then 399 MiB, under 400 MiB", kGridSolve,
       [](const ProgramFolder& f) { sparse_file(f / "spr.in", grid_parameter_text(kSolveGrid), kBound - (1 << 20)); },
       0, "Расчет закончен.", kBound},
      {"optimer: a problem of 199 MiB of zeros under 400 MiB", kOptimer, zeros("net.in", (kBound >> 1) - (1 << 20)),
       5, "длиннее 65536 знаков", kBound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.address_space && !kMemoryCanBeBound) continue;
    ProgramFolder f;
    install_all(f);
    c.prepare(f);
    const Verdict v = run_program(f, c.argv, RunAs{{}, c.address_space, false});
    EXPECT_EQ(v.outcome.signal, 0);
    EXPECT_EQ(v.outcome.code, c.code) << v.console;
    EXPECT_NE(v.console.find(c.says), std::string::npos) << v.console;
    // The file is judged by its head: what the program holds is far below
    // the file's size.
    EXPECT_LT(v.outcome.max_rss_kib, 100 * 1024) << v.console;
  }
}

TEST(HugeInput, ARunPastTheMemoryItMayHaveEndsWithAMessage) {
  if (!kMemoryCanBeBound) GTEST_SKIP() << "the sanitizer's memory is past any bound";
  // The largest grid the programs take, all of it open: its position's
  // problem takes some 35 MB.
  const std::vector<double> largest = {3, 3, 500, 500, 110, 572, 10, 0.47, 250000, 0.0005, 572, 0, 0, 572, 0, 0, 0};
  const std::string no_memory = "Недостаточно памяти для расчета!";
  struct Case {
    const char* what;
    std::vector<std::string> argv;
    std::size_t address_space;
    int code;
    std::string says;
  };
  const Case cases[] = {
      {"gridio: the largest grid's problem in 64 MiB", kGridIo, std::size_t{64} << 20, 8, no_memory},
      // Its gridio runs out: the scan stops with an empty report.
      {"gridscan: the largest grid in 64 MiB", kGridScan, std::size_t{64} << 20, 7, no_memory},
      {"optimer: the largest grid's problem in 96 MiB", {"./optimer", "spr1_1.in"}, std::size_t{96} << 20, 8,
       "Недостаточно памяти для решения задачи  spr1_1.in !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramFolder f;
    install_all(f);
    f.put("spr.in", grid_parameter_text(largest));
    if (c.argv[0] == "./optimer") {
      // The position's problem, as gridio writes it, is made here: gridio
      // itself takes seconds of a loaded machine over its 35 MB, which are
      // no part of what is tried, and would count against its run's limit.
      const auto load = solvers::load_grid_parameters(f / "spr.in", solvers::GridProgram::GridIo);
      ASSERT_EQ(load.exit_code, solvers::kExitDone);
      const solvers::PositionNetwork net(load.record, 1, 1);
      ASSERT_TRUE(solvers::write_result_file(f / "spr1_1.in", solvers::problem_file_text(net, net.record.Tolerance)));
    }
    f.put("spr.out", "report of an earlier grid");
    const Verdict v = run_program(f, c.argv, RunAs{{}, c.address_space, false});
    EXPECT_EQ(v.outcome.signal, 0);
    EXPECT_EQ(v.outcome.code, c.code) << v.console;
    EXPECT_NE(v.console.find(c.says), std::string::npos) << v.console;
    if (c.argv[0] == "./optimer") EXPECT_EQ(f.get("spr1_1.out"), "");
    else if (c.argv[0] == "./gridio") EXPECT_FALSE(f.has("spr1_1.in"));
    else EXPECT_EQ(f.get("spr.out"), "");
  }
}

TEST(InputFiles, OnlyAPlainFileIsReadAndItsFolderNeedNotBeListed) {
  // What stands where an input should be, and each program that reads it:
  // the grid programs read spr.in, the network solver its problem file.
  struct Input {
    const char* name;
    std::vector<std::vector<std::string>> programs;
  };
  const Input inputs[] = {{"spr.in", {kGridSolve, kGridIo, kGridScan}}, {"net.in", {kOptimer}}};
  std::vector<int> held;  // pipes and sockets held open during the runs
  struct Case {
    const char* what;
    std::function<bool(const fs::path&)> make;  // false: cannot be made here
    std::string says;
  };
  const Case cases[] = {
      {"a named pipe", [](const fs::path& p) { return mkfifo(p.c_str(), 0644) == 0; },
       "на этом месте находится именованный канал, а не файл."},
      // A writer that holds the pipe open with data in it, however soon the
      // program comes.
      {"a named pipe with a writer",
       [&](const fs::path& p) {
         if (mkfifo(p.c_str(), 0644) != 0) return false;
         const int fd = open(p.c_str(), O_RDWR | O_NONBLOCK);
         held.push_back(fd);
         const std::string values = grid_parameter_text(kScanGrid);
         return fd >= 0 && write(fd, values.data(), values.size()) == static_cast<ssize_t>(values.size());
       },
       "на этом месте находится именованный канал, а не файл."},
      {"a socket",
       [&](const fs::path& p) {
         const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         held.push_back(fd);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         const std::string path = p.string();
         if (path.size() >= sizeof address.sun_path) return false;
         std::copy(path.begin(), path.end(), address.sun_path);
         return bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
       },
       "на этом месте находится сокет, а не файл."},
      // The never-ending device of zeros; only the superuser makes devices.
      {"a device", [](const fs::path& p) { return mknod(p.c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0; },
       "на этом месте находится устройство, а не файл."},
  };
  for (const Case& c : cases) {
    for (const Input& input : inputs) {
      for (const auto& argv : input.programs) {
        SCOPED_TRACE(std::string(c.what) + ", " + argv[0]);
        ProgramFolder f;
        install_all(f);
        if (!c.make(f / input.name)) {
          std::cout << c.what << " cannot be made here: not tried\n";
          continue;
        }
        const auto before = f.files();
        const Verdict v = run_program(f, argv);
        EXPECT_EQ(v.outcome.signal, 0);
        EXPECT_EQ(v.outcome.code, 2) << v.console;
        EXPECT_NE(v.console.find(std::string("Не удалось прочитать файл «") + input.name + "»: " + c.says),
                  std::string::npos)
            << v.console;
        // Nothing is made for an input that is refused (the grid programs
        // empty a spr.out that is there).
        EXPECT_EQ(f.files(), before);
      }
    }
  }
  for (const int fd : held) close(fd);

  // A folder that may be entered but not listed: its files are read by their
  // names, as any program reads them.
  const auto [problem, answer] = position_files();
  struct Run {
    std::vector<std::string> argv;
    const char* input;
    std::string text;
    const char* output;
  };
  const Run runs[] = {
      {kGridSolve, "spr.in", grid_parameter_text(kSolveGrid), "spr.out"},
      {kGridIo, "spr.in", grid_parameter_text(kScanGrid), "spr1_1.in"},
      {kGridScan, "spr.in", grid_parameter_text(kScanGrid), "spr.out"},
      {kOptimer, "net.in", problem, "net.out"},
  };
  for (const Run& r : runs) {
    SCOPED_TRACE(r.argv[0] + " in a folder that cannot be listed");
    ProgramFolder f;
    install_all(f);
    f.put(r.input, r.text);
    // Write and enter, no read: for its owner, who is nobody when the
    // superuser runs the test.
    if (geteuid() == 0) {
      ASSERT_EQ(chown(f.dir().c_str(), kNobody, kNobody), 0);
    }
    fs::permissions(f.dir(), fs::perms::owner_write | fs::perms::owner_exec);
    const Verdict v = run_program(f, r.argv, RunAs{{}, 0, true});
    fs::permissions(f.dir(), fs::perms::owner_all);
    EXPECT_EQ(v.outcome.code, 0) << v.console;
    EXPECT_TRUE(f.has(r.output) && !f.get(r.output).empty());
  }
}

TEST(InputFiles, TheNetworkSolverIsToldWhatANameThatEndsInNoFileIs) {
  // "optimer ." once made "..out" and was told of a link out of its folder.
  struct Case {
    std::string name;
    int code;
    std::string says;
    fs::path never_made;  // the answer name such a name would give
  };
  ProgramFolder f;
  install_all(f);
  fs::create_directory(f / "sub");
  const Case cases[] = {
      {"", 1, "Не указано имя файла задачи.", f / ".out"},
      {".", 2, "Не удалось прочитать файл «.»: на этом месте находится папка.", f / "..out"},
      {"..", 2, "Не удалось прочитать файл «..»: на этом месте находится папка.", f / "...out"},
      {"/", 2, "Не удалось прочитать файл «/»: на этом месте находится папка.", "/.out"},
      {"sub/", 2, "Не удалось прочитать файл «sub/»: на этом месте находится папка.", f / "sub" / ".out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("optimer \"" + c.name + "\"");
    if (fs::exists(c.never_made)) continue;  // someone else's file: nothing to tell
    const auto before = f.files();
    const Verdict v = run_program(f, {"./optimer", c.name});
    EXPECT_EQ(v.outcome.code, c.code) << v.console;
    EXPECT_NE(v.console.find(c.says), std::string::npos) << v.console;
    EXPECT_FALSE(fs::exists(c.never_made));
    EXPECT_EQ(f.files(), before);
    EXPECT_TRUE(fs::is_empty(f / "sub"));
  }
}

// ------------------------------------------------------------ the fuzz test

namespace {

// Mutations of a text: a number replaced by an edge value, bytes changed,
// cut, repeated or inserted, long runs of blanks or digits.
class Mutator {
 public:
  explicit Mutator(unsigned seed) : rng_(seed) {}

  std::string mutated(std::string s) {
    const int count = 1 + pick(3);
    for (int i = 0; i < count; ++i) mutate_once(s);
    return s;
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  void mutate_once(std::string& s) {
    static const char* const kValues[] = {"0",     "-0",     "-1",    "1e-308", "1e308", "3000000", "inf",
                                          "nan",   "1e999",  "-1e999", "1e-7",  "0.0000001", "99999999999999999999",
                                          "",      "-",      ".",     "2.5e3",  "1e-300", "0.5",    "-12",
                                          "1e200", "-1e200", "7",     "1",      "2"};
    static const char kBytes[] = " \t\r\n-.e+0123456789xq\0\xff";
    const std::size_t size = s.size();
    switch (pick(8)) {
      case 0:
      case 1:
      case 2: {  // a number token replaced
        std::vector<std::pair<std::size_t, std::size_t>> tokens;
        for (std::size_t i = 0; i < size;) {
          if (std::string_view("0123456789.-+eE").find(s[i]) == std::string_view::npos) {
            ++i;
            continue;
          }
          std::size_t j = i;
          while (j < size && std::string_view("0123456789.-+eE").find(s[j]) != std::string_view::npos) ++j;
          tokens.push_back({i, j - i});
          i = j;
        }
        if (tokens.empty()) break;
        const auto [at, length] = tokens[static_cast<std::size_t>(pick(static_cast<int>(tokens.size())))];
        s.replace(at, length, kValues[pick(static_cast<int>(std::size(kValues)))]);
        break;
      }
      case 3:  // a byte changed
        if (size) s[static_cast<std::size_t>(pick(static_cast<int>(size)))] = kBytes[pick(sizeof kBytes - 1)];
        break;
      case 4:  // a span cut out
        if (size) {
          const std::size_t at = static_cast<std::size_t>(pick(static_cast<int>(size)));
          s.erase(at, static_cast<std::size_t>(1 + pick(40)));
        }
        break;
      case 5:  // a span repeated elsewhere
        if (size) {
          const std::size_t at = static_cast<std::size_t>(pick(static_cast<int>(size)));
          const std::string span = s.substr(at, static_cast<std::size_t>(1 + pick(60)));
          s.insert(static_cast<std::size_t>(pick(static_cast<int>(size) + 1)), span);
        }
        break;
      case 6:  // cut short
        s.resize(static_cast<std::size_t>(pick(static_cast<int>(size) + 1)));
        break;
      default:  // a long run
        s.insert(static_cast<std::size_t>(pick(static_cast<int>(size) + 1)),
                 std::string(static_cast<std::size_t>(100 + pick(5000)), pick(2) ? ' ' : '9'));
        break;
    }
  }

  std::mt19937 rng_;
};

// A grid too big for a fuzz run's few seconds: a valid grid of that size is
// honest work, not a hang, and another mutation takes its place.
bool too_big_to_fuzz(const std::string& spr_in, int max_positions) {
  const auto r = solvers::record_from_values(solvers::read_parameter_values(spr_in, false));
  return r && std::int64_t{r->SprinklersPerLine} * r->LineCount > max_positions;
}

struct FuzzRun {
  std::function<Outcome()> run;       // runs the program on the input in place
  std::string output;                 // the file it writes
  std::set<int> codes;                // its documented exit codes
  double bound = solvers::kMaxResultValue;  // numbers of a successful output, 0: finite only
};

// Seconds beyond which a run counts as a hang. A fuzz input runs in well under
// a second; the margin is for the sanitizer build on a loaded machine, where
// an honest scan of the largest fuzzed grid has taken 10 s.
constexpr double kRunLimit = 60.0;

// A program run inside the test, through the function its main() calls:
// thousands of runs in seconds, and every fault under the sanitizers of the
// test build. A run beyond the limit ends the test process with a message,
// as nothing else can stop it.
Outcome in_process(const std::function<int()>& program) {
  const auto start = std::chrono::steady_clock::now();
  std::mutex m;
  std::condition_variable ended;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(m);
    if (!ended.wait_for(lock, std::chrono::duration<double>(kRunLimit), [&] { return done; })) {
      std::fputs("a fuzz run is still running after the time limit\n", stderr);
      std::abort();
    }
  });
  Outcome o;
  o.code = program();
  {
    std::lock_guard<std::mutex> lock(m);
    done = true;
  }
  ended.notify_one();
  watchdog.join();
  o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return o;
}

const solvers::ConsoleOut kQuiet = [](std::wstring_view) {};

// Runs `count` mutated inputs; `prepare` puts the input in place and names
// the run. Checks: no crash, no hang, a documented exit code, the output
// empty (or absent) after a refusal and sensible after success.
void fuzz(const char* program, int count, unsigned seed, const std::string& seed_input,
          const std::function<FuzzRun(const std::string&)>& make, const ProgramFolder& f, int max_positions = 0) {
  Mutator mutate(seed);
  std::map<int, int> codes;
  int failures = 0;
  double slowest = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count && failures < 5; ++i) {
    std::string input = mutate.mutated(seed_input);
    while (max_positions && too_big_to_fuzz(input, max_positions)) input = mutate.mutated(seed_input);
    const FuzzRun run = make(input);
    f.put(run.output, "stale output of an earlier run");
    const Outcome o = run.run();
    slowest = std::max(slowest, o.seconds);
    ++codes[o.code];
    std::string fault;
    const std::string out = f.has(run.output) ? f.get(run.output) : std::string();
    if (o.signal) fault = "ended by signal " + std::to_string(o.signal);
    else if (o.hung) fault = "still running after " + std::to_string(kRunLimit) + " s";
    else if (!run.codes.count(o.code)) fault = "exit code " + std::to_string(o.code) + " outside the documented set";
    else if (o.code != 0 && !out.empty()) fault = "exit " + std::to_string(o.code) + " left " + run.output + " not empty";
    else if (o.code == 0 && (out.empty() || !sensible(out, run.bound)))
      fault = "exit 0 with " + run.output + ": " + shorten(out);
    if (!fault.empty()) {
      ++failures;
      ADD_FAILURE() << program << " input " << i << ": " << fault << "\ninput:\n" << shorten(input);
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::string summary;
  for (const auto& [code, n] : codes) summary += " exit " + std::to_string(code) + ": " + std::to_string(n) + ";";
  std::cout << program << ": " << count << " inputs in " << seconds << " s, slowest run " << slowest << " s;"
            << summary << "\n";
}

// In-process runs are cheap; the scan and the network solver run as
// programs, each scan several program starts.
constexpr int kInputs = 3000;
constexpr int kProgramInputs = 1000;
constexpr int kScanInputs = 500;
constexpr int kSolveInputs = 2000;  // each a relaxation of every shift
// A valid grid may converge slowly enough to relax for minutes; within a
// fuzz run's few seconds such a shift is given up (exit 5) instead.
constexpr long long kSolveRelaxations = 10'000'000;

}  // namespace

TEST(fuzz, GridSolve) {
  ProgramFolder f;
  fuzz("gridsolve", kSolveInputs, 101, grid_parameter_text(kSolveGrid),
       [&](const std::string& input) {
         f.put("spr.in", input);
         return FuzzRun{[&] { return in_process([&] { return solvers::RunGridSolveProgram(f.dir(), 7, kQuiet, kSolveRelaxations); }); },
                        "spr.out",
                        {0, 2, 3, 5, 6}};
       },
       f, 60);
}

TEST(fuzz, GridIoProblem) {
  ProgramFolder f;
  fuzz("gridio i", kInputs, 202, grid_parameter_text(kScanGrid),
       [&](const std::string& input) {
         f.put("spr.in", input);
         return FuzzRun{[&] { return in_process([&] { return solvers::run_grid_io({"i", "1", "1"}, f.dir(), kQuiet); }); },
                        "spr1_1.in",
                        {0, 1, 2, 3, 4, 5, 6, 7},
                        0};
       },
       f, 400);
}

TEST(fuzz, GridIoAnswer) {
  ProgramFolder f;
  f.put("spr.in", grid_parameter_text(kScanGrid));
  fuzz("gridio o", kInputs, 303, position_files().second,
       [&](const std::string& input) {
         f.put("spr1_1.out", input);
         return FuzzRun{[&] { return in_process([&] { return solvers::run_grid_io({"o", "1", "1"}, f.dir(), kQuiet); }); },
                        "spr.out",
                        {0, 1, 2, 3, 4, 5, 6, 7}};
       },
       f);
}

TEST(fuzz, GridScan) {
  ProgramFolder f;
  install_all(f);
  fuzz("gridscan", kScanInputs, 404, grid_parameter_text(kScanGrid),
       [&](const std::string& input) {
         f.put("spr.in", input);
         return FuzzRun{[&] { return run_in(f.dir(), {"./gridscan", "a"}, kRunLimit); }, "spr.out", {0, 1, 2, 3, 5, 6, 7}};
       },
       f, 24);
}

TEST(fuzz, Optimer) {
  ProgramFolder f;
  install_all(f);
  fuzz("optimer", kProgramInputs, 505, position_files().first,
       [&](const std::string& input) {
         f.put("spr1_1.in", input);
         return FuzzRun{[&] { return run_in(f.dir(), {"./optimer", "spr1_1.in"}, kRunLimit); },
                        "spr1_1.out",
                        {0, 1, 2, 5, 6, 7},
                        0};
       },
       f);
}

TEST(fuzz, OptimerAnswerWriter) {
  // The writer on solutions of the position with heads and flows anywhere in
  // the range of the arithmetic: plain decimals, nothing else, every one read
  // back whole.
  const auto problem = optimer::parse_problem(position_files().first);
  const optimer::Solution solved = optimer::solve_problem(problem);
  std::mt19937 rng(606);
  // Anything from far below the arithmetic's resolution up to heads and
  // flows the solver itself refuses (above 1e5).
  std::uniform_real_distribution<double> exponent(-300, 5);
  auto extreme = [&] { return (rng() % 2 ? 1 : -1) * std::pow(10.0, exponent(rng)); };
  for (int i = 0; i < kInputs; ++i) {
    optimer::Solution s = solved;
    for (auto& h : s.heads)
      if (rng() % 4 == 0) h = extreme();
    for (auto& q : s.flows)
      if (rng() % 4 == 0) q = extreme();
    if (rng() % 2) s.feed_head = extreme();
    if (rng() % 2) s.feed_flow = extreme();
    std::string text;
    try {
      text = optimer::format_answer(problem, s);
    } catch (const std::exception& e) {
      continue;  // refusing a value is sound; writing garbage is not
    }
    bool clean = true;
    for (std::size_t p = 0; p < text.size() && clean;) {
      if (text[p] == ' ' || text[p] == '\r' || text[p] == '\n') {
        ++p;
        continue;
      }
      std::size_t end = text.find_first_of(" \r\n", p);
      if (end == std::string::npos) end = text.size();
      double x = 0;
      clean = scan_decimal(std::string_view(text).substr(p, end - p), x) == end - p && std::isfinite(x);
      p = end;
    }
    ASSERT_TRUE(clean) << "solution " << i << ":\n" << shorten(text);
  }
}
