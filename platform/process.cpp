/*
 * Starts programs without waiting for them: a command file through a CommandRun, which is then
 * kept as the last run started, and a desktop request through a detached spawn whose exit a
 * background thread reaps. A mutex guards that last run, so one thread may start a command file
 * while another asks whether it still runs.
 */
#include "platform/process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/command_run.h"

extern char** environ;

namespace dorv::sys {
namespace {

std::mutex last_command_mutex;
std::shared_ptr<CommandRun> last_command_run;

// Started without waiting; reaped when it ends, so that no zombie stays behind.
bool spawn_detached(std::vector<std::string> args) {
  std::vector<char*> argv;
  // The pointers point into the strings of args, so args must stay alive until posix_spawnp has
  // returned; being the parameter, it does.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp looks argv[0] up on PATH; on failure no child exists and no reaper thread is
  // made.
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  std::thread([pid] {
    int status = 0;
    // Only an interrupted wait is retried; any other failure ends the thread.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace

bool start_command_file(const std::filesystem::path& folder, const std::wstring& name) {
  auto run = CommandRun::start(folder, name, CommandOutput::Program);
  // A start that fails leaves the earlier run recorded as the last one.
  if (!run) return false;
  std::lock_guard lock(last_command_mutex);
  last_command_run = std::move(run);
  return true;
}

bool last_command_file_running() {
  std::lock_guard lock(last_command_mutex);
  return !last_command_run || last_command_run->running();
}

bool open_with_desktop(const std::filesystem::path& file) { return spawn_detached({"xdg-open", file.string()}); }

}  // namespace dorv::sys
