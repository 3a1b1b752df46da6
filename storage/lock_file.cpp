#include "storage/lock_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

#include "storage/atomic_file.h"
#include "storage/link_rule.h"
#include "text/codepage.h"
#include "text/fileerror.h"
#include "text/lines.h"
#include "text/strings.h"

namespace dorv {
namespace fs = std::filesystem;

namespace {

// How a lock is held, as the third line of its file says: by the kernel
// lock on the open file, or by the file alone.
constexpr std::string_view kHeldByKernel = "kernel";
constexpr std::string_view kHeldByFile = "file";

// A lock this process holds.
struct Held {
  fs::path file;    // the file locked: the lock's name, or the end of its link in its folder
  int count = 0;
  int fd = -1;      // open and locked while held by the kernel; -1 when the file alone holds it
  std::string token;
  bool for_run = false;
};

std::mutex& registry_mutex() {
  static std::mutex m;
  return m;
}
std::map<std::string, Held>& registry() {
  static std::map<std::string, Held> m;
  return m;
}

// One lock, however its name is written: the same key.
std::string key_of(const fs::path& file) {
  std::error_code ec;
  const fs::path canonical = fs::weakly_canonical(fs::absolute(file, ec), ec);
  return (ec ? file : canonical).lexically_normal().string();
}

std::string this_host() {
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  return host;
}

std::string holder_text(const std::string& token, std::string_view how) {
  return this_host() + " " + std::to_string(::getpid()) + "\r\n" + token + "\r\n" + std::string(how) + "\r\n";
}

// What a lock file says: its lines (who, token, how held).
std::vector<std::wstring> lines_of(std::string_view bytes) { return split_lines(from_utf8(bytes)); }

std::string read_open_file(int fd) {
  std::string bytes(4096, '\0');
  const ssize_t n = ::pread(fd, bytes.data(), bytes.size(), 0);
  bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return bytes;
}

std::string read_named_file(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  std::string bytes = read_open_file(fd);
  ::close(fd);
  return bytes;
}

LockHolder holder_of(const fs::path& file, std::string_view bytes, bool alive_known) {
  const auto lines = lines_of(bytes);
  return {file, lines.empty() ? std::wstring() : trim(lines.front()), alive_known};
}

bool same_file(int fd, const fs::path& file) {
  struct stat open {}, named {};
  return ::fstat(fd, &open) == 0 && ::lstat(file.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

bool cannot_lock(int error) {
  return error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == EINVAL || error == ENOSYS;
}

// The text only tells who holds the lock: a file that cannot take it (no
// room) is still locked, and says nothing.
void write_holder_text(const fs::path& file, std::string_view text) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  write_all(fd, text);
  ::close(fd);
}

enum class Attempt { Taken, Busy, Again };

// The file itself is the lock, where the kernel cannot lock it: the file
// just created (fd) takes the holder's text, token and all.
void hold_by_file(const fs::path& name, const fs::path& file, int created, Held& held) {
  ::close(created);
  held.token = random_hex(32);
  const int fd = ::open(file.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int failure = errno;
    ::unlink(file.c_str());
    throw FileError(name, FileError::Step::Write, failure);
  }
  int failure = write_all(fd, holder_text(held.token, kHeldByFile)) ? 0 : errno;
  if (::close(fd) != 0 && !failure) failure = errno;
  if (failure) {
    // Without its token nobody could ever tell the file for this holder's.
    ::unlink(file.c_str());
    throw FileError(name, FileError::Step::Write, failure);
  }
  held.file = file;
}

// The lock file opened, created when there is none; `created` says which.
int open_lock_file(const fs::path& name, const fs::path& file, bool& created) {
  created = false;
  // Held open for reading only: a lock must not keep its folder's file
  // system from being made read-only.
  int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    created = fd >= 0;
    if (fd < 0 && errno == EEXIST) return -1;  // made meanwhile: opened again
  }
  // Made a link between the look and the opening: looked at again.
  if (fd < 0 && errno != ELOOP) throw FileError(name, FileError::Step::Create, errno);
  return fd;
}

Attempt take_once(const fs::path& name, Held& held, LockHolder& busy, bool& lockable) {
  // A lock file that is a link in its folder stays one; one that leads out
  // of it is refused.
  const fs::path file = file_in_its_folder(name, FileError::Step::Create);
  bool created = false;
  const int fd = open_lock_file(name, file, created);
  if (fd < 0) return Attempt::Again;
  if (kernel_locks_refused_for_tests || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = kernel_locks_refused_for_tests ? ENOLCK : errno;
    if (error == EWOULDBLOCK) {
      busy = holder_of(name, read_open_file(fd), true);
      ::close(fd);
      return Attempt::Busy;
    }
    if (!cannot_lock(error)) {
      ::close(fd);
      throw FileError(name, FileError::Step::Create, error);
    }
    lockable = false;
    if (created) {
      hold_by_file(name, file, fd, held);
      return Attempt::Taken;
    }
    busy = holder_of(name, read_open_file(fd), false);
    ::close(fd);
    return Attempt::Busy;
  }
  // The holder before removed the file after this one opened it: the lock
  // is on a file nobody else sees.
  if (!same_file(fd, file)) {
    ::close(fd);
    return Attempt::Again;
  }
  const std::string before = read_open_file(fd);
  const auto lines = lines_of(before);
  if (lines.size() > 2 && trim(lines[2]) == from_utf8(kHeldByFile)) {
    // Taken by one who cannot lock: his while the file stands.
    busy = holder_of(name, before, false);
    ::close(fd);
    return Attempt::Busy;
  }
  held.token = random_hex(32);
  write_holder_text(file, holder_text(held.token, kHeldByKernel));
  held.fd = fd;
  held.file = file;
  return Attempt::Taken;
}

void release(Held& held) {
  if (held.fd >= 0) {
    // Removed while still locked, and only while the name still stands for
    // the file locked: another holder's file is never removed.
    if (same_file(held.fd, held.file)) ::unlink(held.file.c_str());
    ::close(held.fd);
    held.fd = -1;
    return;
  }
  const auto lines = lines_of(read_named_file(held.file));
  if (lines.size() > 1 && to_utf8(trim(lines[1])) == held.token) ::unlink(held.file.c_str());
}

// Takes one lock, waiting up to the deadline; true when taken.
bool take_one(const fs::path& name, const std::string& key, std::chrono::steady_clock::time_point deadline,
              bool for_run, LockHolder& busy) {
  static std::mt19937 gen(std::random_device{}());
  // Opened a moment too early or too late (the file was removed or made
  // meanwhile): looked at again, but not for ever.
  int again = 0;
  for (;;) {
    Held held;
    held.for_run = for_run;
    bool lockable = true;
    Attempt attempt = Attempt::Again;
    {
      std::lock_guard guard(registry_mutex());
      if (auto it = registry().find(key); it != registry().end()) {
        ++it->second.count;
        return true;
      }
      attempt = take_once(name, held, busy, lockable);
      if (attempt == Attempt::Taken) {
        if (for_run && !lockable) {
          // Nobody could ever tell a run that ended from one that goes on.
          release(held);
          return true;
        }
        held.count = 1;
        registry()[key] = std::move(held);
        return true;
      }
    }
    if (attempt == Attempt::Again) {
      if (++again > 10000) throw FileError(name, FileError::Step::Create, ELOOP);
      continue;
    }
    // A run's lock that only a file could hold: nothing is taken.
    if (for_run && !busy.alive_known) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // A few milliseconds, not the same for two who wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(2 + gen() % 6));
  }
}

void release_key(const std::string& key) {
  std::lock_guard guard(registry_mutex());
  auto it = registry().find(key);
  if (it == registry().end() || --it->second.count > 0) return;
  release(it->second);
  registry().erase(it);
}

}  // namespace

HeldLocks& HeldLocks::operator=(HeldLocks&& other) noexcept {
  if (this != &other) {
    release();
    files_ = std::move(other.files_);
    other.files_.clear();
  }
  return *this;
}

void HeldLocks::release() {
  // The last taken goes first.
  for (auto it = files_.rbegin(); it != files_.rend(); ++it) release_key(*it);
  files_.clear();
}

std::variant<HeldLocks, LockHolder> take_locks(const std::vector<fs::path>& files, std::chrono::milliseconds wait) {
  HeldLocks held;
  for (const auto& file : files) {
    const std::string key = key_of(file);
    LockHolder busy;
    if (!take_one(file, key, std::chrono::steady_clock::now() + wait, false, busy)) {
      held.release();
      return busy;
    }
    held.files_.push_back(key);
  }
  return held;
}

std::variant<HeldLocks, LockHolder> take_lock_for_run(const fs::path& file) {
  HeldLocks held;
  const std::string key = key_of(file);
  LockHolder busy;
  if (!take_one(file, key, std::chrono::steady_clock::now(), true, busy)) return busy;
  std::lock_guard guard(registry_mutex());
  if (registry().contains(key)) held.files_.push_back(key);
  return held;
}

std::vector<fs::path> locks_held() {
  std::lock_guard guard(registry_mutex());
  std::vector<fs::path> files;
  for (const auto& [key, held] : registry())
    if (!held.for_run) files.emplace_back(key);
  return files;
}

}  // namespace dorv
