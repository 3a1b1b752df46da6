#include "platform/command_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/run_record.h"
#include "storage/process_status.h"
#include "text/codepage.h"

extern char** environ;

namespace dorv::sys {
namespace fs = std::filesystem;

// ---------------------------------------------------------------- the keeper
//
// The keeper is forked from a program that has other threads (the toolkit's,
// the reapers of earlier runs): until the command file's shell is executed,
// and in the keeper for all its life, only calls that are safe after such a
// fork are made (no memory allocation, no locks, no streams).

namespace {

// What the keeper needs, made ready by the program before the fork.
struct KeeperPlan {
  const char* folder;
  char* const* argv;
  char* const* envp;
  int life;    // read end of the pipe that closes when the program ends
  int output;  // write end of the output pipe, or -1: the program's own output
  int marker;  // the run's marker (run_record.h), or -1
  // The run's control group, made for it, and the file that moves a process
  // into it; null where the run has none.
  const char* control_group;
  const char* control_group_procs;
};

volatile sig_atomic_t end_asked = 0;
void ask_end(int) { end_asked = 1; }
// Only wakes the keeper's wait: a child has ended.
void child_ended(int) {}

void set_signal(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

long long now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Every file the program had open is closed but `keep` and `also` (-1 for
// none): above all the program's lock files, which must not outlive the
// program in its keeper.
void close_files_but(int keep, int also) {
  const int low = keep < also ? keep : also, high = keep < also ? also : keep;
#ifdef SYS_close_range
  const auto close_range = [](int from, int to) {
    return from > to || syscall(SYS_close_range, static_cast<unsigned>(from), static_cast<unsigned>(to), 0u) == 0;
  };
  if (close_range(3, low - 1) && close_range(low < 3 ? 3 : low + 1, high - 1) &&
      syscall(SYS_close_range, static_cast<unsigned>(high < 3 ? 3 : high + 1), ~0u, 0u) == 0)
    return;
#endif
  rlimit limit{};
  const int last = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 1 << 20 ? static_cast<int>(limit.rlim_cur)
                                                                                       : 1 << 16;
  for (int fd = 3; fd < last; ++fd)
    if (fd != keep && fd != also) close(fd);
}

// The digits of `value` written at `at`; the end of what was written.
char* put_number(char* at, long value) {
  char digits[24];
  int n = 0;
  do digits[n++] = static_cast<char>('0' + value % 10);
  while ((value /= 10) > 0 && n < 23);
  while (n > 0) *at++ = digits[--n];
  *at = 0;
  return at;
}

// Appends to `out` the numbers a /proc list file holds (its descriptor is
// closed); the new count.
int add_numbers(int fd, pid_t* out, int count, int room) {
  if (fd < 0) return count;
  pid_t value = 0;
  bool in_number = false;
  char buffer[512];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t i = 0; i < got; ++i) {
      if (buffer[i] >= '0' && buffer[i] <= '9') {
        value = value * 10 + (buffer[i] - '0');
        in_number = true;
      } else if (in_number) {
        if (count < room) out[count++] = value;
        value = 0;
        in_number = false;
      }
    }
  }
  if (in_number && count < room) out[count++] = value;
  close(fd);
  return count;
}

// Appends the children of `pid`, those of each of its threads, to `out`
// (the living and the ended not yet reaped); the new count.
int add_children(pid_t pid, pid_t* out, int count, int room) {
  char path[48] = "/proc/";
  const char tail[] = "/task";
  char* at = put_number(path + 6, pid);
  for (const char* t = tail; *t;) *at++ = *t++;
  *at = 0;
  const int tasks = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (tasks < 0) return count;
  alignas(dirent64) char entries[2048];
  for (long got; (got = getdents64(tasks, entries, sizeof entries)) > 0;) {
    for (long offset = 0; offset < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + offset);
      offset += entry->d_reclen;
      if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
      char children[300];
      char* c = children;
      for (const char* n = entry->d_name; *n && c < children + 280;) *c++ = *n++;
      for (const char* t = "/children"; *t;) *c++ = *t++;
      *c = 0;
      count = add_numbers(openat(tasks, children, O_RDONLY | O_CLOEXEC), out, count, room);
    }
  }
  close(tasks);
  return count;
}

// What is left of the run: the keeper's children, theirs, and so on down,
// at most `room` of them. What does not fit is found once its parent is
// gone and it has come back to the keeper.
int processes_of_run(pid_t self, pid_t* out, int room) {
  int count = add_children(self, out, 0, room);
  for (int i = 0; i < count && count < room; ++i) count = add_children(out[i], out, count, room);
  return count;
}

// Signals what is left of the run: the command file's group while its
// number is sure to be the group's own (the shell not yet reaped), and
// every process found below the keeper, each with its group for a kill, so
// that what it starts meanwhile goes with it. A hang-up reaches each
// process once: a handler that cleans up is not run again and again.
void signal_run(pid_t self, pid_t command_group, bool group_known, int signal) {
  if (group_known) kill(-command_group, signal);
  constexpr int kRoom = 1024;
  pid_t run[kRoom];
  const int count = processes_of_run(self, run, kRoom);
  for (int i = 0; i < count; ++i) {
    const pid_t group = getpgid(run[i]);
    if (signal == SIGHUP) {
      if (!group_known || group != command_group) kill(run[i], signal);
      continue;
    }
    kill(run[i], signal);
    if (group > 0 && group != self) kill(-group, signal);
  }
}

int exit_code(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

[[noreturn]] void keep(const KeeperPlan& plan) {
  // The program's signal handlers are no code to run here.
  for (int s = 1; s < NSIG; ++s) {
    struct sigaction current {};
    if (s == SIGKILL || s == SIGSTOP || sigaction(s, nullptr, &current) != 0) continue;
    if (current.sa_handler != SIG_IGN && current.sa_handler != SIG_DFL) set_signal(s, SIG_DFL);
  }
  // The keeper reaps its children itself and sees the shell's end at once:
  // the two signals that wake it are let in only while it waits, so that
  // none comes between a look and the wait.
  set_signal(SIGCHLD, child_ended);
  set_signal(SIGTERM, ask_end);
  // A hang-up sent to the keeper's group is meant for no keeper.
  set_signal(SIGHUP, SIG_IGN);
  sigset_t none, wakers;
  sigemptyset(&none);
  sigemptyset(&wakers);
  sigaddset(&wakers, SIGCHLD);
  sigaddset(&wakers, SIGTERM);
  sigprocmask(SIG_SETMASK, &wakers, nullptr);

  const pid_t self = getpid();
  setsid();
  // What loses its parent below the keeper, in whatever group or session,
  // comes back to the keeper.
  prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
  if (plan.output >= 0) {
    dup2(plan.output, STDOUT_FILENO);
    dup2(plan.output, STDERR_FILENO);
    const int nothing = open("/dev/null", O_RDONLY);
    if (nothing >= 0 && nothing != STDIN_FILENO) {
      dup2(nothing, STDIN_FILENO);
      close(nothing);
    }
  }
  close_files_but(plan.life, plan.marker);

  const pid_t shell = fork();
  if (shell == 0) {
    // The command file leads a group of its own, so that no signal to its
    // group reaches the keeper, which must end last.
    setpgid(0, 0);
    close(plan.life);
    // It goes into the run's control group, and it and all it starts hold
    // the run's marker: what a later start knows them by should the
    // program and the keeper be killed together.
    if (plan.control_group_procs) {
      const int procs = open(plan.control_group_procs, O_WRONLY | O_CLOEXEC);
      if (procs >= 0) {
        (void)!write(procs, "0", 1);
        close(procs);
      }
    }
    if (plan.marker >= 0) fcntl(plan.marker, F_SETFD, 0);
    set_signal(SIGHUP, SIG_DFL);
    set_signal(SIGTERM, SIG_DFL);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (chdir(plan.folder) != 0) _exit(126);
    execve("/bin/sh", plan.argv, plan.envp);
    _exit(127);
  }
  if (shell < 0) _exit(126);
  if (plan.marker >= 0) close(plan.marker);
  // Made here too, so that the group stands before the keeper signals it.
  setpgid(shell, shell);

  // The run: until the command file ends, the program ends or asks.
  int status = 0;
  bool shell_ended = false;
  const auto reap = [&] {
    for (;;) {
      int s = 0;
      const pid_t pid = waitpid(-1, &s, WNOHANG);
      if (pid > 0) {
        if (pid == shell) {
          status = s;
          shell_ended = true;
        }
        continue;
      }
      return pid < 0 && errno == ECHILD;  // nothing of the run is left
    }
  };
  while (!end_asked && !shell_ended) {
    pollfd life{plan.life, POLLIN, 0};
    const timespec look{1, 0};
    if (ppoll(&life, 1, &look, &none) > 0 && life.revents != 0) break;  // the program is gone
    if (reap()) break;
  }
  // Its end: what is left gets a hang-up, then, after the grace, a kill,
  // again and again, for what comes back to the keeper as its parents go,
  // until the keeper has no child left. A process stuck in the kernel
  // cannot end before the kernel lets it go; with its kill pending it runs
  // no more of the run. It is waited for a while, then left to the system,
  // so that a run asked to end has ended within a bounded time.
  const long long kill_at = now_ms() + std::chrono::milliseconds(kCommandRunGrace).count();
  const long long give_up_at = kill_at + std::chrono::milliseconds(kCommandRunKillWait).count();
  bool left = !reap();
  if (left) signal_run(self, shell, !shell_ended, SIGHUP);
  while (left) {
    const timespec look{0, 10 * 1000 * 1000};
    ppoll(nullptr, 0, &look, &none);  // a child's end wakes it at once
    const long long now = now_ms();
    left = !reap() && now < give_up_at;
    if (left && now >= kill_at) signal_run(self, shell, !shell_ended, SIGKILL);
  }
  // The control group goes with the run; one that still holds a process
  // stuck in the kernel stays, empty once the system lets it go.
  if (plan.control_group) rmdir(plan.control_group);
  _exit(shell_ended ? exit_code(status) : 128 + SIGHUP);
}

// The descriptor moved above the standard three, where the keeper's own
// output and input go.
int above_standard(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  close(fd);
  return moved;
}

}  // namespace

// ---------------------------------------------------------------- the program's side

struct CommandRun::State {
  std::mutex mutex;
  std::condition_variable ended;
  bool running = true;
  int life = -1;  // write end of the keeper's pipe, held until the run ends
  fs::path folder;
  std::optional<RunRecord> record;
};

CommandRun::CommandRun(int keeper, int output, std::shared_ptr<State> state)
    : keeper_(keeper), output_(output), state_(std::move(state)) {}

CommandRun::~CommandRun() {
  if (output_ >= 0) close(output_);
}

std::shared_ptr<CommandRun> CommandRun::start(const fs::path& given_folder, const std::wstring& name,
                                              CommandOutput output) {
  std::error_code ec;
  const fs::path folder = fs::absolute(given_folder, ec);
  if (ec || !fs::is_regular_file(folder / fs::path(to_utf8(name)), ec)) return nullptr;
  std::string folder_text = folder.string(), shell = "/bin/sh", file = to_utf8(name);
  char* const argv[] = {shell.data(), file.data(), nullptr};
  // The run's processes carry this program's mark, and no mark of a run
  // that started this program.
  const auto me = process_status(::getpid());
  std::string mark = me ? run_mark(::getpid(), me->start) : std::string();
  std::vector<char*> envp;
  for (char** entry = environ; *entry; ++entry)
    if (!is_run_mark(*entry)) envp.push_back(*entry);
  if (!mark.empty()) envp.push_back(mark.data());
  envp.push_back(nullptr);

  int life[2] = {-1, -1}, out[2] = {-1, -1};
  if (pipe2(life, O_CLOEXEC) != 0) return nullptr;
  if (output == CommandOutput::Pipe && pipe2(out, O_CLOEXEC) != 0) {
    close(life[0]);
    close(life[1]);
    return nullptr;
  }
  life[0] = above_standard(life[0]);
  out[1] = above_standard(out[1]);
  const int marker = above_standard(make_run_marker());
  const auto [control_group, control_folder] = make_run_group();
  const std::string control_text = control_folder.string(), procs = (control_folder / "cgroup.procs").string();
  const bool grouped = !control_group.empty();
  const KeeperPlan plan{folder_text.c_str(),
                        argv,
                        envp.data(),
                        life[0],
                        out[1],
                        marker,
                        grouped ? control_text.c_str() : nullptr,
                        grouped ? procs.c_str() : nullptr};
  const pid_t keeper = (life[0] >= 0 && (output != CommandOutput::Pipe || out[1] >= 0)) ? fork() : -1;
  if (keeper == 0) keep(plan);
  for (int fd : {life[0], out[1]})
    if (fd >= 0) close(fd);
  if (keeper < 0) {
    for (int fd : {life[1], out[0], marker})
      if (fd >= 0) close(fd);
    if (grouped) remove_run_group(control_group);
    return nullptr;
  }

  auto state = std::make_shared<State>();
  state->life = life[1];
  state->folder = folder;
  state->record = record_of_new_run(keeper);
  if (state->record) state->record->control_group = control_group;
  if (marker >= 0 && state->record) seal_run_marker(marker, *state->record);
  else if (marker >= 0) close(marker);
  if (state->record) write_run_record(folder, *state->record);
  // The keeper is seen to end without being reaped, so that its number
  // stays its own while stop() may still signal it.
  std::thread([state, keeper] {
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(keeper), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    if (state->record) remove_run_record(state->folder, *state->record);
    std::lock_guard lock(state->mutex);
    int status = 0;
    while (waitpid(keeper, &status, 0) < 0 && errno == EINTR) {
    }
    close(state->life);
    state->running = false;
    state->ended.notify_all();
  }).detach();
  return std::shared_ptr<CommandRun>(new CommandRun(keeper, out[0], std::move(state)));
}

bool CommandRun::running() const {
  std::lock_guard lock(state_->mutex);
  return state_->running;
}

void CommandRun::stop() {
  std::lock_guard lock(state_->mutex);
  if (state_->running) ::kill(keeper_, SIGTERM);
}

bool CommandRun::wait_for_end(std::chrono::milliseconds limit) const {
  std::unique_lock lock(state_->mutex);
  return state_->ended.wait_for(lock, limit, [this] { return !state_->running; });
}

}  // namespace dorv::sys
