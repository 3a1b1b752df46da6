#include "platform/run_record.h"

#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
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
// How long the start waits, past the run's own grace, for processes that a
// kill has not ended yet (one stuck in the kernel cannot be ended at all).
constexpr std::chrono::seconds kKillWait{5};

std::vector<ProcessStatus> processes_of_session(int session) {
  std::vector<ProcessStatus> found;
  std::error_code ec;
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    int pid = 0;
    if (std::from_chars(name.data(), name.data() + name.size(), pid).ptr != name.data() + name.size()) continue;
    if (auto p = process_status(pid); p && p->session == session && !p->ended()) found.push_back(*p);
  }
  return found;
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
    if (session != ::getpid() && session != ::getsid(0) && !number_taken) {
      const auto of_the_run = [&](const ProcessStatus& p) {
        return p.pid != ::getpid() && p.start >= record->keeper_start &&
               (keeper_seen || works_in(p.pid, folder));
      };
      // The keeper ends what left its group; the rest is killed at once:
      // the program it worked for is gone.
      if (keeper_seen) ::kill(session, SIGTERM);
      const auto deadline = std::chrono::steady_clock::now() + kCommandRunGrace + kKillWait;
      for (;;) {
        bool left = keeper_seen && process_alive(session, record->keeper_start);
        for (const auto& p : processes_of_session(session))
          if (p.pid != session && of_the_run(p)) {
            ::kill(static_cast<pid_t>(p.pid), SIGKILL);
            left = true;
          }
        if (!left || std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
  }
  fs::remove(file, ec);
}

}  // namespace dorv::sys
