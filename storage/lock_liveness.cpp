#include "storage/lock_liveness.h"

#include <fcntl.h>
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

std::string trimmed(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return std::string(s);
}

template <typename Number>
bool number_of(std::string_view text, Number& out) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

enum class ProcessState { Running, Gone, CannotTell };

// Whether process `pid` of this computer runs, and is the one that started
// at `start` (0: any): a pid is given again once its process has ended.
ProcessState process_state(long long pid, unsigned long long start) {
  if (pid <= 0 || pid > INT_MAX) return ProcessState::CannotTell;
  if (const auto status = process_status(pid)) {
    // A process that has ended and is not yet reaped holds nothing.
    if (status->ended()) return ProcessState::Gone;
    return start != 0 && status->start != start ? ProcessState::Gone : ProcessState::Running;
  }
  if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) return ProcessState::Running;
  return errno == ESRCH ? ProcessState::Gone : ProcessState::CannotTell;
}

std::string host_name() {
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  return host;
}

unsigned long long pid_namespace_of_this_process() {
  struct stat st {};
  return ::stat("/proc/self/ns/pid", &st) == 0 ? static_cast<unsigned long long>(st.st_ino) : 0;
}

// When this computer booted, seconds since 1970; 0 unknown. The line
// "btime" of /proc/stat follows a line per processor and the interrupt
// counts, which may run long: read in parts.
long long boot_time() {
  static const long long boot = [] {
    const int fd = ::open("/proc/stat", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0LL;
    std::string text;
    char part[65536];
    for (ssize_t n; text.size() < (64u << 20) && (n = ::read(fd, part, sizeof part)) > 0;)
      text.append(part, static_cast<std::size_t>(n));
    ::close(fd);
    const auto at = text.find("\nbtime ");
    long long seconds = 0;
    if (at == std::string::npos) return 0LL;
    const auto begin = at + 7, end = text.find('\n', begin);
    return number_of(std::string_view(text).substr(begin, end - begin), seconds) ? seconds : 0LL;
  }();
  return boot;
}

constexpr std::string_view kBootKey = "boot ";
constexpr std::string_view kPidNamespaceKey = "pid-namespace ";
constexpr std::string_view kStartKey = "start ";
constexpr std::string_view kMachineKey = "machine ";
constexpr std::string_view kSinceKey = "since ";

}  // namespace

ProcessIdentity this_process() {
  // What cannot change while a process runs is looked up once for it (a
  // child made by fork looks again).
  static std::mutex mutex;
  static ProcessIdentity known;
  const long long pid = ::getpid();
  std::lock_guard guard(mutex);
  if (known.pid != pid) {
    known = {};
    known.pid = pid;
    if (const auto status = process_status(pid)) known.start = status->start;
    known.boot = boot_id();
    known.pid_namespace = pid_namespace_of_this_process();
    known.machine = machine_identity();
  }
  ProcessIdentity me = known;
  me.host = host_name();
  return me;
}

std::string holder_text(const ProcessIdentity& holder, std::string_view token, long long since) {
  std::string text = holder.host + " " + std::to_string(holder.pid) + "\r\n" + std::string(token) + "\r\nfile\r\n";
  text += std::string(kBootKey) + holder.boot + "\r\n";
  text += std::string(kPidNamespaceKey) + std::to_string(holder.pid_namespace) + "\r\n";
  text += std::string(kStartKey) + std::to_string(holder.start) + "\r\n";
  text += std::string(kMachineKey) + holder.machine + "\r\n";
  text += std::string(kSinceKey) + std::to_string(since) + "\r\n";
  return text;
}

HolderText read_holder_text(std::string_view bytes) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    const auto end = bytes.find('\n', at);
    lines.push_back(trimmed(bytes.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at)));
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  HolderText out;
  if (lines.empty() || lines.front().empty()) return out;
  // A host name has at most 255 bytes, a process number a few digits.
  out.who = lines.front().substr(0, 300);
  const auto blank = out.who.find_last_of(" \t");
  if (blank != std::string::npos && number_of(std::string_view(out.who).substr(blank + 1), out.pid) && out.pid > 0) {
    out.host = trimmed(std::string_view(out.who).substr(0, blank));
  } else {
    out.pid = 0;
    out.host = out.who;
  }
  if (lines.size() == 1) {
    out.format = HolderFormat::Earliest;
    return out;
  }
  if (lines.size() < 3 || lines[2] != "file") {
    out.format = HolderFormat::KernelHeld;
    return out;
  }
  out.format = HolderFormat::FileHeld;
  ProcessIdentity& id = out.identity;
  bool boot_named = false;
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
    }
  }
  if (boot_named && out.pid > 0) {
    out.format = HolderFormat::Current;
    id.host = out.host;
    id.pid = out.pid;
  }
  return out;
}

Liveness judge_holder(const HolderText& text, KernelLock kernel, const FileSystemKind& kind) {
  if (kernel == KernelLock::Held) return Liveness::Alive;
  // Every holder that wrote a text of this kind kept a kernel lock; on a
  // local file system every holder's lock is seen, so none is left.
  const bool kernel_says_gone = kernel == KernelLock::Free && kind.local;
  const ProcessIdentity me = this_process();
  switch (text.format) {
    case HolderFormat::Current: {
      const ProcessIdentity& holder = text.identity;
      if (holder.boot == me.boot) {
        if (holder.pid_namespace != 0 && holder.pid_namespace == me.pid_namespace) {
          switch (process_state(holder.pid, holder.start)) {
            case ProcessState::Running: return Liveness::Alive;
            case ProcessState::Gone: return Liveness::Dead;
            case ProcessState::CannotTell: break;
          }
        }
        // This computer, another namespace of processes (a container): its
        // kernel locks are this computer's.
        return kernel_says_gone ? Liveness::Dead : Liveness::Unknown;
      }
      // Another boot: this computer before a restart, if it took the lock
      // before this boot; a computer with the same identity that took it
      // since (a clone of this one) may well live.
      const long long booted = boot_time();
      if (!holder.machine.empty() && holder.machine == me.machine && text.since > 0 && booted > 0 &&
          text.since < booted)
        return Liveness::Dead;
      return Liveness::Unknown;
    }
    case HolderFormat::KernelHeld:
      if (kernel_says_gone) return Liveness::Dead;
      [[fallthrough]];
    case HolderFormat::Earliest:
    case HolderFormat::FileHeld:
      // Only the host name and the process say who: gone if that process is
      // gone from this computer.
      if (!text.host.empty() && text.host == me.host && process_state(text.pid, 0) == ProcessState::Gone)
        return Liveness::Dead;
      return Liveness::Unknown;
    case HolderFormat::Unreadable:
      break;
  }
  return kernel_says_gone ? Liveness::Dead : Liveness::Unknown;
}

}  // namespace dorv
