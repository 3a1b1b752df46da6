#include "platform/run_record.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/command_run.h"
#include "storage/line_file.h"
#include "storage/process_status.h"

namespace dorv::sys {
namespace fs = std::filesystem;

namespace {

constexpr const char* kRecordFile = "prom.run";
// A record is one short line; anything longer is no record.
constexpr std::size_t kRecordBytes = 256;
// How long nothing of an earlier run must be found before it counts as
// gone.
constexpr std::chrono::milliseconds kQuietSpan{100};
// The environment variable of a run's mark.
constexpr const char* kRunMarkVariable = "DORV_RUN";

// The living processes of this computer that `belongs` picks.
template <class Pick>
std::vector<ProcessStatus> processes_where(const Pick& belongs) {
  std::vector<ProcessStatus> found;
  std::error_code ec;
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    int pid = 0;
    if (std::from_chars(name.data(), name.data() + name.size(), pid).ptr != name.data() + name.size()) continue;
    if (auto p = process_status(pid); p && !p->ended() && belongs(*p)) found.push_back(*p);
  }
  return found;
}

// The process's environment holds `mark` as one of its entries. Only an
// entry as long as the mark is kept while reading: an environment may be
// large.
bool carries_mark(long long pid, const std::string& mark) {
  const int fd = ::open(("/proc/" + std::to_string(pid) + "/environ").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string entry;
  bool found = false;
  char buffer[4096];
  for (ssize_t got; !found && (got = ::read(fd, buffer, sizeof buffer)) > 0;)
    for (ssize_t i = 0; i < got && !found; ++i) {
      if (buffer[i] == '\0') {
        found = entry == mark;
        entry.clear();
      } else if (entry.size() <= mark.size()) {
        entry.push_back(buffer[i]);
      }
    }
  ::close(fd);
  return found || entry == mark;
}

// The process works in `folder` or below it.
bool works_in(int pid, const fs::path& folder) {
  std::error_code ec;
  const fs::path cwd = fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd", ec);
  if (ec) return false;
  const fs::path relative = cwd.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

std::string RunRecord::text() const {
  return std::to_string(keeper) + " " + std::to_string(keeper_start) + " " + std::to_string(program) + " " +
         std::to_string(program_start) + " " + boot + "\n";
}

std::optional<RunRecord> RunRecord::parse(std::string_view text) {
  if (text.empty() || text.back() != '\n') return std::nullopt;
  text.remove_suffix(1);
  RunRecord r;
  const auto number = [&text](auto& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end == text.data() + text.size() || *end != ' ') return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
    return true;
  };
  if (!number(r.keeper) || !number(r.keeper_start) || !number(r.program) || !number(r.program_start)) return std::nullopt;
  if (!boot_id_text(text)) return std::nullopt;
  r.boot = std::string(text);
  // Never a number that stands for more than one process (0, -1) or for
  // the system's first.
  if (r.keeper <= 1 || r.program <= 1) return std::nullopt;
  return r;
}

std::optional<RunRecord> record_of_new_run(int keeper) {
  const auto k = process_status(keeper);
  const auto me = process_status(::getpid());
  RunRecord r{keeper, k ? k->start : 0, ::getpid(), me ? me->start : 0, boot_id()};
  if (!k || !me || !boot_id_text(r.boot)) return std::nullopt;
  return r;
}

void write_run_record(const fs::path& folder, const RunRecord& record) {
  try {
    write_bytes(folder / kRecordFile, record.text());
  } catch (const FileError&) {
  }
}

void remove_run_record(const fs::path& folder, const RunRecord& record) {
  std::error_code ec;
  if (try_read_bytes(folder / kRecordFile, kRecordBytes) == record.text()) fs::remove(folder / kRecordFile, ec);
}

bool process_alive(int pid, unsigned long long start) {
  const auto p = process_status(pid);
  return p && p->start == start && !p->ended();
}

std::string run_mark(int program, unsigned long long program_start) {
  return std::string(kRunMarkVariable) + "=" + std::to_string(program) + ":" + std::to_string(program_start);
}

bool is_run_mark(std::string_view entry) {
  const std::string_view name = kRunMarkVariable;
  return entry.starts_with(name) && entry.substr(name.size()).starts_with('=');
}

void end_earlier_command_run(const fs::path& given_folder) {
  std::error_code ec;
  const fs::path folder = fs::weakly_canonical(fs::absolute(given_folder), ec);
  const fs::path file = folder / kRecordFile;
  const auto bytes = try_read_bytes(file, kRecordBytes);
  if (!bytes) return;
  const auto record = RunRecord::parse(*bytes);
  // A run of this boot whose program is still there belongs to that
  // program; every other record is done with once looked at.
  if (record && record->boot == boot_id()) {
    if (process_alive(record->program, record->program_start)) return;
    const int session = record->keeper;
    // While its keeper lives, the session is the run's whole. Once the
    // keeper is gone its number may lead another session some day: only
    // what started after the keeper and works in this folder is taken, and
    // nothing while another process bears the keeper's number.
    const bool keeper_seen = process_alive(session, record->keeper_start);
    const auto bearer = process_status(session);
    const bool number_taken = !keeper_seen && bearer && !bearer->ended();
    const bool session_known = session != ::getpid() && session != ::getsid(0) && !number_taken;
    // What left the session carries the program's mark all the same, unless
    // it cleared its environment. A program that carries the mark itself
    // was started by that run and leaves its kin alone.
    const std::string mark = run_mark(record->program, record->program_start);
    const char* own_mark = std::getenv(kRunMarkVariable);
    const bool marks_known = !(own_mark && mark == std::string(kRunMarkVariable) + "=" + own_mark);
    const auto of_the_run = [&](const ProcessStatus& p) {
      if (p.pid == ::getpid()) return false;
      if (session_known && p.session == session && p.pid != session && p.start >= record->keeper_start &&
          (keeper_seen || works_in(static_cast<int>(p.pid), folder)))
        return true;
      return marks_known && p.start >= record->program_start && carries_mark(p.pid, mark);
    };
    // The keeper ends what is left below it; the rest is killed at once:
    // the program it worked for is gone. What a kill does not end within
    // the keeper's own bound is stuck in the kernel (command_run.h): the
    // start goes on without it.
    if (session_known && keeper_seen) ::kill(session, SIGTERM);
    // A process caught while it starts another program shows no
    // environment for that moment: the run counts as gone only once
    // nothing of it has been found for a while.
    const auto begun = std::chrono::steady_clock::now();
    const auto deadline = begun + kCommandRunGrace + kCommandRunKillWait;
    for (auto last_found = begun;;) {
      bool left = session_known && keeper_seen && process_alive(session, record->keeper_start);
      for (const auto& p : processes_where(of_the_run)) {
        ::kill(static_cast<pid_t>(p.pid), SIGKILL);
        left = true;
      }
      const auto now = std::chrono::steady_clock::now();
      if (left) last_found = now;
      if (now - last_found >= kQuietSpan || now >= deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  fs::remove(file, ec);
}

}  // namespace dorv::sys
