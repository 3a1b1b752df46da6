#include "platform/command_wait.h"

#include "platform/host.h"

namespace dorv::ui {
namespace {

// The wait in progress, for the pause to look at. The program has one window
// thread, and a wait does not nest in another (the form is busy during it);
// should one do so all the same, the inner wait is looked at until it ends.
const std::function<bool()>* active_wait = nullptr;

bool command_file_running(const std::function<bool()>& running) {
  return running ? running() : host().command_file_running();
}

}  // namespace

CommandWaitEnd run_command_file_to_its_end(const std::filesystem::path& folder, const std::wstring& command,
                                           const std::filesystem::path& flag, const CommandFileCalls& calls) {
  const bool started = calls.start ? calls.start(command) : host().start_command_file(folder, command);
  if (!started) return CommandWaitEnd::NotStarted;
  struct Scope {
    const std::function<bool()>* outer;
    explicit Scope(const std::function<bool()>* w) : outer(active_wait) { active_wait = w; }
    ~Scope() { active_wait = outer; }
  } scope(&calls.running);
  do {
    if (calls.pause)
      calls.pause();
    else
      host().wait_one_second();
  } while (command_file_running(calls.running));
  std::error_code ec;
  return std::filesystem::exists(flag, ec) ? CommandWaitEnd::EndedWithFlag : CommandWaitEnd::FlagRemoved;
}

bool command_wait_may_end() { return active_wait && !command_file_running(*active_wait); }

}  // namespace dorv::ui
