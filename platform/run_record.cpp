#include "platform/run_record.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <set>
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
// The name of a run's marker, and how the system shows a descriptor of it.
constexpr const char* kMarkerName = "dorv-run";
constexpr std::string_view kMarkerLink = "/memfd:dorv-run (deleted)";
// The name of a run's control group: this, the program's number and start,
// and the run's count in that program.
constexpr std::string_view kGroupPrefix = "dorv-run-";
// Groups under a run's group (runs of a program that the run started) are
// looked into this deep at most.
constexpr int kGroupDepth = 8;

// A small file of the system (/proc, the control groups), read whole;
// nothing when it cannot be read or holds more than `limit`.
std::optional<std::string> system_file(const std::string& path, std::size_t limit, int flags = 0) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | flags);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || text.size() + static_cast<std::size_t>(got) > limit) {
      ::close(fd);
      if (got == 0) return text;
      return std::nullopt;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

// ---- the run's control group

// The group is a plain path of groups (no "." or "..", no control
// character) whose last part is `name` followed by one character of `tail`
// or more.
bool plain_group(std::string_view group, std::string_view name, std::string_view tail) {
  if (!group.starts_with('/') || group.ends_with('/')) return false;
  for (std::size_t at = 1; at <= group.size();) {
    const std::size_t end = std::min(group.find('/', at), group.size());
    const std::string_view part = group.substr(at, end - at);
    if (part.empty() || part == "." || part == "..") return false;
    for (const char c : part)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    if (end == group.size())
      return part.size() > name.size() && part.starts_with(name) &&
             part.find_first_not_of(tail, name.size()) == std::string_view::npos;
    at = end + 1;
  }
  return false;
}

// The group is one that a run of the program made.
bool run_group_of(std::string_view group, long long program, unsigned long long program_start) {
  return plain_group(group,
                     std::string(kGroupPrefix) + std::to_string(program) + "-" + std::to_string(program_start) + "-",
                     "0123456789");
}

// A field of /proc/self/mountinfo, its escapes ("\040" for a blank)
// undone.
std::string unescaped(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() &&
        field.substr(i + 1, 3).find_first_not_of("01234567") == std::string_view::npos) {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// Where the group shows in the file system: under the mount of the control
// groups' hierarchy (cgroup v2); empty when it is not mounted here or does
// not show the group.
fs::path group_folder(std::string_view group) {
  const auto mounts = system_file("/proc/self/mountinfo", std::size_t{4} << 20);
  if (!mounts) return {};
  for (std::size_t at = 0; at < mounts->size();) {
    const std::size_t end = std::min(mounts->find('\n', at), mounts->size());
    const std::string_view line = std::string_view(*mounts).substr(at, end - at);
    at = end + 1;
    // id parent device root mount-point options [optional...] - type source ...
    std::vector<std::string_view> fields;
    for (std::size_t f = 0; f <= line.size();) {
      const std::size_t stop = std::min(line.find(' ', f), line.size());
      fields.push_back(line.substr(f, stop - f));
      f = stop + 1;
    }
    std::size_t dash = 6;
    while (dash < fields.size() && fields[dash] != "-") ++dash;
    if (fields.size() < 5 || dash + 1 >= fields.size() || fields[dash + 1] != "cgroup2") continue;
    const std::string root = unescaped(fields[3]), mount = unescaped(fields[4]);
    std::string_view inside = group;
    if (root != "/") {
      if (!inside.starts_with(root) || (inside.size() > root.size() && inside[root.size()] != '/')) continue;
      inside.remove_prefix(root.size());
    }
    return fs::path(mount + std::string(inside));
  }
  return {};
}

// The group this process is in, as the system names it; empty when it
// cannot tell.
std::string own_group() {
  const auto text = system_file("/proc/self/cgroup", 1 << 16);
  if (!text) return {};
  for (std::size_t at = 0; at < text->size();) {
    const std::size_t end = std::min(text->find('\n', at), text->size());
    if (text->compare(at, 3, "0::") == 0) return text->substr(at + 3, end - at - 3);
    at = end + 1;
  }
  return {};
}

// The groups under `folder`.
std::vector<fs::path> groups_under(const fs::path& folder) {
  std::vector<fs::path> found;
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) return found;
  while (const dirent* entry = ::readdir(listing))
    if (entry->d_type == DT_DIR && entry->d_name[0] != '.') found.push_back(folder / entry->d_name);
  ::closedir(listing);
  return found;
}

// The processes in the group at `folder` and in the groups under it.
void add_members(const fs::path& folder, std::set<long long>& members, int depth = 0) {
  if (const auto procs = system_file((folder / "cgroup.procs").string(), std::size_t{1} << 20)) {
    for (std::size_t at = 0; at < procs->size();) {
      long long pid = 0;
      const auto [end, ec] = std::from_chars(procs->data() + at, procs->data() + procs->size(), pid);
      if (ec == std::errc() && pid > 0) members.insert(pid);
      at = static_cast<std::size_t>(end - procs->data()) + 1;
    }
  }
  if (depth < kGroupDepth)
    for (const auto& under : groups_under(folder)) add_members(under, members, depth + 1);
}

void remove_groups(const fs::path& folder, int depth = 0) {
  if (depth < kGroupDepth)
    for (const auto& under : groups_under(folder)) remove_groups(under, depth + 1);
  ::rmdir(folder.c_str());
}

// ---- the run's marker

// The process holds a descriptor of the run's marker whose text is `text`.
// A descriptor is looked at without opening it as it is (it may have
// become a pipe or a device meanwhile): only a plain file is read.
bool holds_marker(long long pid, const std::string& text) {
  DIR* listing = ::opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
  if (!listing) return false;
  bool found = false;
  char link[kMarkerLink.size() + 1];
  while (const dirent* entry = found ? nullptr : ::readdir(listing)) {
    const ssize_t n = ::readlinkat(::dirfd(listing), entry->d_name, link, sizeof link);
    if (n != static_cast<ssize_t>(kMarkerLink.size()) || std::string_view(link, kMarkerLink.size()) != kMarkerLink)
      continue;
    const int file = ::openat(::dirfd(listing), entry->d_name, O_PATH | O_CLOEXEC);
    struct stat st {};
    if (file >= 0 && ::fstat(file, &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::size_t>(st.st_size) == text.size())
      found = system_file("/proc/self/fd/" + std::to_string(file), text.size(), O_NONBLOCK) == text;
    if (file >= 0) ::close(file);
  }
  ::closedir(listing);
  return found;
}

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
         std::to_string(program_start) + " " + boot + (control_group.empty() ? "" : " " + control_group) + "\n";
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
  // The boot, and the run's control group after it where it has one.
  const std::size_t blank = text.find(' ');
  if (!boot_id_text(text.substr(0, blank))) return std::nullopt;
  r.boot = std::string(text.substr(0, blank));
  if (blank != std::string_view::npos) {
    r.control_group = std::string(text.substr(blank + 1));
    if (!run_group_of(r.control_group, r.program, r.program_start)) return std::nullopt;
  }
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

std::pair<std::string, fs::path> make_run_group() {
  const auto me = process_status(::getpid());
  const std::string own = own_group();
  if (run_groups_off_for_tests || !me || own.empty()) return {};
  static std::atomic<unsigned> made{0};
  const std::string group = (own == "/" ? std::string() : own) + "/" + std::string(kGroupPrefix) +
                            std::to_string(me->pid) + "-" + std::to_string(me->start) + "-" + std::to_string(++made);
  const fs::path folder = run_group_of(group, me->pid, me->start) ? group_folder(group) : fs::path();
  if (folder.empty() || ::mkdir(folder.c_str(), 0755) != 0) return {};
  return {group, folder};
}

void remove_run_group(const std::string& group) {
  if (!plain_group(group, kGroupPrefix, "0123456789-")) return;
  if (const fs::path folder = group_folder(group); !folder.empty()) remove_groups(folder);
}

int make_run_marker() { return ::memfd_create(kMarkerName, MFD_CLOEXEC | MFD_ALLOW_SEALING); }

void seal_run_marker(int marker, const RunRecord& record) {
  const std::string text = record.text();
  if (::pwrite(marker, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()))
    ::fcntl(marker, F_ADD_SEALS, F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE);
  ::close(marker);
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
    // What left the session is known by the program's mark, the run's
    // marker or the run's group, as far as it kept them. A program that is
    // known so itself was started by that run and leaves its kin alone.
    const std::string mark = run_mark(record->program, record->program_start);
    const std::string marker = record->text();
    const fs::path group = record->control_group.empty() ? fs::path() : group_folder(record->control_group);
    const char* own_mark = std::getenv(kRunMarkVariable);
    const std::string own = own_group();
    const bool kin = (own_mark && mark == std::string(kRunMarkVariable) + "=" + own_mark) ||
                     holds_marker(::getpid(), marker) ||
                     (!group.empty() && (own == record->control_group || own.starts_with(record->control_group + "/")));
    std::set<long long> members;  // of the run's group, looked at anew each round
    const auto of_the_run = [&](const ProcessStatus& p) {
      if (p.pid == ::getpid()) return false;
      if (session_known && p.session == session && p.pid != session && p.start >= record->keeper_start &&
          (keeper_seen || works_in(static_cast<int>(p.pid), folder)))
        return true;
      if (kin || p.start < record->program_start) return false;
      return members.contains(p.pid) || carries_mark(p.pid, mark) || holds_marker(p.pid, marker);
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
      members.clear();
      if (!group.empty()) add_members(group, members);
      for (const auto& p : processes_where(of_the_run)) {
        ::kill(static_cast<pid_t>(p.pid), SIGKILL);
        left = true;
      }
      const auto now = std::chrono::steady_clock::now();
      if (left) last_found = now;
      if (now - last_found >= kQuietSpan || now >= deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!group.empty()) remove_groups(group);
  }
  fs::remove(file, ec);
}

}  // namespace dorv::sys
