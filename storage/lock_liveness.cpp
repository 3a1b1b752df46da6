/*
 * Records which process holds a lock and judges whether that holder still lives. this_process
 * gathers this process's identity, holder_text writes it as the lock file's text, and
 * read_holder_text turns any text found in a lock file into a HolderRecord whose format follows
 * from its line count and keys. ask_this_computer fills the process and boot parts of a Standpoint
 * by asking this computer about the holder. The caller fills the rest of the Standpoint, and judge
 * then reduces record and standpoint to Alive, Dead or Unknown by rules tried in a fixed order.
 */
#include "storage/lock_liveness.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <ctime>
#include <mutex>
#include <vector>

#include "storage/machine_identity.h"
#include "storage/process_status.h"

namespace dorv {
namespace {

// Strips spaces, tabs, CR and LF from both ends, so a CRLF line split at its LF loses its CR here.
std::string trimmed(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// True only when the whole text is one number: "" and "12x" fail. On "12x", from_chars has already
// stored 12 in out, so callers that need a clean value reset it on failure.
template <typename Number>
bool number_of(std::string_view text, Number& out) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

std::string host_name() {
  char host[256] = {};
  // Passing one byte less than the buffer keeps its last byte zero, so the name stays terminated
  // even when cut short; a failure gives an empty name.
  if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  return host;
}

unsigned long long pid_namespace_of_this_process() {
  struct stat st {};
  // The inode of the process's pid-namespace link tells namespaces apart; 0 stands for unknown
  // when it cannot be read.
  return ::stat("/proc/self/ns/pid", &st) == 0 ? static_cast<unsigned long long>(st.st_ino) : 0;
}

// Each key ends in its blank: the writer puts the value right after it, and the reader matches
// with starts_with and takes the rest of the line.
constexpr std::string_view kBootKey = "boot ";
constexpr std::string_view kPidNamespaceKey = "pid-namespace ";
constexpr std::string_view kStartKey = "start ";
constexpr std::string_view kMachineKey = "machine ";
constexpr std::string_view kSinceKey = "since ";
constexpr std::string_view kLockFileKey = "lock-file ";

}  // namespace

ProcessIdentity this_process() {
  // What cannot change while a process runs is looked up once for it (a
  // child made by fork looks again).
  static std::mutex mutex;
  static ProcessIdentity known;
  const long long pid = ::getpid();
  std::lock_guard guard(mutex);
  // After a fork the child's pid differs from the cached one, so its identity is gathered again
  // from scratch.
  if (known.pid != pid) {
    known = {};
    known.pid = pid;
    if (const auto status = process_status(pid)) known.start = status->start;
    known.boot = boot_id();
    known.pid_namespace = pid_namespace_of_this_process();
    known.machine = machine_identity();
  }
  ProcessIdentity me = known;
  // The host name is read anew on every call and is not part of the cached identity.
  me.host = host_name();
  return me;
}

std::string holder_text(const ProcessIdentity& holder, std::string_view token, long long since,
                        LockFileIdentity lock_file) {
  // Example: host "alpha", pid 42, token "t" begins "alpha 42\r\nt\r\nfile\r\n". The third line
  // "file" makes readers of older formats see a FileHeld lock.
  std::string text = holder.host + " " + std::to_string(holder.pid) + "\r\n" + std::string(token) + "\r\nfile\r\n";
  text += std::string(kBootKey) + holder.boot + "\r\n";
  text += std::string(kPidNamespaceKey) + std::to_string(holder.pid_namespace) + "\r\n";
  text += std::string(kStartKey) + std::to_string(holder.start) + "\r\n";
  text += std::string(kMachineKey) + holder.machine + "\r\n";
  text += std::string(kSinceKey) + std::to_string(since) + "\r\n";
  // The lock-file line is written only when device or inode is nonzero; without it the reader
  // yields Identified rather than Current.
  if (lock_file.known())
    text += std::string(kLockFileKey) + std::to_string(lock_file.device) + " " + std::to_string(lock_file.inode) +
            "\r\n";
  return text;
}

// False for the formats whose holders took no kernel lock; every other format counts as
// kernel-locked.
bool HolderRecord::kept_kernel_locks() const {
  switch (format) {
    case HolderFormat::HostPid:
    case HolderFormat::HostPidToken:
    case HolderFormat::FileHeld:
      return false;
    case HolderFormat::Unreadable:  // made by any way: the ways that lock, lock before they write
    case HolderFormat::KernelHeld:
    case HolderFormat::Identified:
    case HolderFormat::Current:
      break;
  }
  return true;
}

HolderRecord read_holder_text(std::string_view bytes) {
  std::vector<std::string> lines;
  // Splits at LF; a last piece with no LF is still kept.
  for (std::size_t at = 0; at < bytes.size();) {
    const auto end = bytes.find('\n', at);
    lines.push_back(trimmed(bytes.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at)));
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  HolderRecord out;
  // An empty text or a blank first line leaves the record Unreadable.
  if (lines.empty() || lines.front().empty()) return out;
  // A host name has at most 255 bytes, a process number a few digits.
  out.who = lines.front().substr(0, 300);
  // The last blank splits host from pid: "alpha 42" gives host "alpha" and pid 42, while "alpha",
  // "alpha x" and "alpha 0" give pid 0 and the whole line as host.
  const auto blank = out.who.find_last_of(" \t");
  if (blank != std::string::npos && number_of(std::string_view(out.who).substr(blank + 1), out.pid) && out.pid > 0) {
    out.host = trimmed(std::string_view(out.who).substr(0, blank));
  } else {
    out.pid = 0;
    out.host = out.who;
  }
  // Up to the third line, the count of lines alone picks the format, and any third line other than
  // "file" means KernelHeld.
  if (lines.size() == 1) {
    out.format = HolderFormat::HostPid;
    return out;
  }
  if (lines.size() == 2) {
    out.format = HolderFormat::HostPidToken;
    return out;
  }
  if (lines[2] != "file") {
    out.format = HolderFormat::KernelHeld;
    return out;
  }
  out.format = HolderFormat::FileHeld;
  ProcessIdentity& id = out.identity;
  bool boot_named = false;
  // Keys may come in any order; unknown lines are skipped, and a repeated key overrides the
  // earlier one.
  for (std::size_t k = 3; k < lines.size(); ++k) {
    const std::string_view line = lines[k];
    const auto value = [&](std::string_view key) { return line.substr(key.size()); };
    if (line.starts_with(kBootKey)) {
      id.boot = trimmed(value(kBootKey));
      boot_named = !id.boot.empty();
    } else if (line.starts_with(kPidNamespaceKey)) {
      number_of(value(kPidNamespaceKey), id.pid_namespace);
    } else if (line.starts_with(kStartKey)) {
      number_of(value(kStartKey), id.start);
    } else if (line.starts_with(kMachineKey)) {
      id.machine = trimmed(value(kMachineKey));
    } else if (line.starts_with(kSinceKey)) {
      number_of(value(kSinceKey), out.since);
    } else if (line.starts_with(kLockFileKey)) {
      const std::string_view both = value(kLockFileKey);
      const auto space = both.find(' ');
      // Both "device inode" halves must be whole numbers, otherwise the lock file stays unknown.
      if (space == std::string_view::npos || !number_of(both.substr(0, space), out.lock_file.device) ||
          !number_of(both.substr(space + 1), out.lock_file.inode))
        out.lock_file = {};
    }
  }
  // Identified needs a non-empty boot and a pid above 0. Without them the record stays FileHeld
  // and its lock-file identity is dropped, so it can never count as Current.
  if (boot_named && out.pid > 0) {
    out.format = out.lock_file.known() ? HolderFormat::Current : HolderFormat::Identified;
    id.host = out.host;
    id.pid = out.pid;
  } else {
    out.lock_file = {};
  }
  return out;
}

// The first rule that matches wins, so order matters. An Identified record with a running process
// but boot_before_restart set is Dead by rule 3 before rule 4 is tried. A KernelHeld record is
// Alive by rule 5 while the kernel lock is Held, and Dead by rule 6 when the lock is Free on a
// local file system.
Liveness judge(const HolderRecord& record, const Standpoint& where) {
  // The rows of the table at the head of lock_file.h, in its order.
  using Process = Standpoint::Process;
  // A free kernel lock proves nothing unless the file system is local, where the kernel lock
  // reaches every process on this computer.
  const bool free_here = where.kernel == KernelLock::Free && where.local;
  const bool identified = record.identified();
  if (where.left_by_this_process) return Liveness::Dead;                                         // 1
  if (where.process == Process::Gone) return Liveness::Dead;                                     // 2
  if (identified && where.boot_before_restart) return Liveness::Dead;                            // 3
  if (where.process == Process::Running && identified) return Liveness::Alive;                   // 4
  if (record.kept_kernel_locks() && where.kernel == KernelLock::Held) return Liveness::Alive;    // 5
  if (free_here && ((record.format == HolderFormat::Unreadable && !where.just_made) ||           // 6
                    record.format == HolderFormat::KernelHeld))
    return Liveness::Dead;
  if (free_here && where.same_boot &&                                                            // 7
      (record.format == HolderFormat::Identified ||
       (record.format == HolderFormat::Current && where.same_lock_file)))
    return Liveness::Dead;
  if (where.process == Process::Running) return Liveness::Alive;                                 // 8
  return Liveness::Unknown;                                                                      // 9
}

// Resets process, same_boot and boot_before_restart; the kernel, local, just_made and file_owner
// fields are left as the caller set them.
void ask_this_computer(const HolderRecord& record, Standpoint& where) {
  const ProcessIdentity me = this_process();
  const auto ask = [&](long long pid, unsigned long long start) {
    // Numbers outside 1..INT_MAX cannot be a pid_t, so nothing is asked about them.
    if (pid <= 0 || pid > INT_MAX) return Standpoint::Process::CannotAsk;
    if (const auto status = process_status(pid)) {
      // A process that has ended and is not yet reaped holds nothing; a
      // number given again is told by the start.
      if (status->ended() || (start != 0 && status->start != start)) return Standpoint::Process::Gone;
      return Standpoint::Process::Running;
    }
    // Signal 0 sends nothing. Success or EPERM means a process has that number, ESRCH means none
    // does, and any other error leaves it unknown.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) return Standpoint::Process::Running;
    return errno == ESRCH ? Standpoint::Process::Gone : Standpoint::Process::CannotAsk;
  };
  where.process = Standpoint::Process::CannotAsk;
  where.same_boot = where.boot_before_restart = false;
  // An identified holder's process is asked about only in this boot and, when both namespaces are
  // known, the same one, because pid numbers differ across namespaces. An older record is asked
  // about by number only when its host name is this one's.
  if (record.identified()) {
    const ProcessIdentity& holder = record.identity;
    where.same_boot = holder.boot == me.boot && !me.boot.empty();
    if (where.same_boot) {
      if (holder.pid_namespace != 0 && holder.pid_namespace == me.pid_namespace)
        where.process = ask(holder.pid, holder.start);
    } else if (!me.boot.empty() && !me.machine.empty() && holder.machine == me.machine && record.since > 0 &&
               record.since <= std::time(nullptr)) {
      // (Where this boot cannot be read, the holder's might be this one.)
      // Told only by what another user or computer cannot supply: this
      // computer's identity, a time gone by, and the record of the user
      // the file belongs to or of this one.
      const auto seen_by = [&](long long user) {
        // A user number must fit unsigned before it is passed on.
        if (user < 0 || user > UINT_MAX) return false;
        const auto last_seen = boot_last_seen(holder.boot, static_cast<unsigned>(user));
        return last_seen && record.since <= *last_seen;
      };
      // The effective user's record is consulted as well, unless that user already owns the file.
      const long long me_user = ::geteuid();
      where.boot_before_restart = seen_by(where.file_owner) || (where.file_owner != me_user && seen_by(me_user));
    }
  } else if (record.format != HolderFormat::Unreadable && !record.host.empty() && record.host == me.host) {
    where.process = ask(record.pid, 0);
  }
}

}  // namespace dorv
