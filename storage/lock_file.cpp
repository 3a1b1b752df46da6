#include "storage/lock_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "storage/atomic_file.h"
#include "storage/file_system_kind.h"
#include "storage/link_rule.h"
#include "storage/lock_liveness.h"
#include "storage/process_status.h"
#include "text/codepage.h"
#include "text/fileerror.h"
#include "text/strings.h"

namespace dorv {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The byte a holder locks: far past any text, so that a file system whose
// byte-range locks bar reading (SMB) still lets everyone read who holds it.
constexpr off_t kLockedByte = off_t{1} << 30;
// The lock a taker holds while it removes a dead holder's file, beside it.
constexpr std::string_view kBreakSuffix = ".break";
// A break lock's own break lock, held while a dead break lock is removed.
constexpr std::string_view kBreakOfBreakSuffix = ".break.break";
// How long a break lock is waited for: another taker holds it a moment.
constexpr auto kBreakWait = std::chrono::seconds(2);
// A temporary file this old is no taker's any more.
constexpr auto kTemporaryAge = std::chrono::seconds(10);
// A lock file without its text, this young, may be about to get it.
constexpr auto kUnwrittenFor = std::chrono::seconds(2);
// A lock file that keeps changing under a taker is refused in the end.
constexpr auto kChangingFor = std::chrono::seconds(10);

// A lock this process holds.
struct Held {
  fs::path file;  // the file locked: the lock's name, or the end of its link in its folder
  int count = 0;
  int fd = -1;  // open, with the kernel locks, while held
  std::string text;
  bool for_run = false;
  // On a local file system the inode of the file this holder keeps open is
  // given to no other file while it is open; a share's server may give it
  // again once another client removed the name.
  bool inode_kept = false;
  struct timespec written {};  // when its text was last written, as it was taken
};

// Taking, breaking and the registry go under one mutex; a break takes its
// break lock within it.
std::recursive_mutex& registry_mutex() {
  static std::recursive_mutex m;
  return m;
}
// Keyed by the file each holds, as the file system keys it: one lock
// however its name is reached (another path, a link in its folder, a bind
// mount of its folder, which no path tells).
std::map<LockKey, Held>& registry() {
  static std::map<LockKey, Held> m;
  return m;
}

LockKey key_of(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// The lock this process holds whose file stands at `file`; none when it
// holds none there.
std::map<LockKey, Held>::iterator held_at(const fs::path& file) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return registry().end();
  return registry().find(key_of(st));
}

std::string read_open_file(int fd) {
  std::string bytes(4096, '\0');
  const ssize_t n = ::pread(fd, bytes.data(), bytes.size(), 0);
  bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return bytes;
}

// ---------------------------------------------------------------- kernel locks

struct flock locked_byte(short type) {
  struct flock byte {};
  byte.l_type = type;
  byte.l_whence = SEEK_SET;
  byte.l_start = kLockedByte;
  byte.l_len = 1;
  return byte;
}

// The holder's kernel locks, on its file open for reading only (a lock
// must not keep its folder's file system from being made read-only): a
// shared flock and a shared lock on the byte. Either conflicts with the
// exclusive lock a taker tries, and with the flock that a holder of the way
// before this one tries.
void hold_kernel_locks(int fd, const FileSystemKind& kind) {
  if (kernel_lock_refusal_for_tests) return;
  if (!kind.locks_bar_reading) (void)::flock(fd, LOCK_SH | LOCK_NB);
  struct flock byte = locked_byte(F_RDLCK);
  (void)::fcntl(fd, F_OFD_SETLK, &byte);
}

// Whether anyone holds a kernel lock on the open file. A flock found free
// is taken for a moment and let go at once.
KernelLock kernel_lock_of(int fd, const FileSystemKind& kind) {
  if (kernel_lock_refusal_for_tests) return KernelLock::CannotTell;
  bool told = true;
  struct flock byte = locked_byte(F_WRLCK);
  if (::fcntl(fd, F_OFD_GETLK, &byte) == 0) {
    if (byte.l_type != F_UNLCK) return KernelLock::Held;
  } else {
    told = false;
  }
  if (!kind.locks_bar_reading) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::flock(fd, LOCK_UN);
    else if (errno == EWOULDBLOCK)
      return KernelLock::Held;
    else
      told = false;
  }
  return told ? KernelLock::Free : KernelLock::CannotTell;
}

// A shared flock on a file about to be removed, so that a holder of the way
// that kept an exclusive flock cannot take the file in place meanwhile (no
// holder of this way ever takes a file in place): false when one holds the
// file so. Another's shared lock, which any user who may read the file can
// take, holds nothing off; nor does a lock that cannot be taken at all.
bool lock_to_remove(int fd, const FileSystemKind& kind) {
  if (kernel_lock_refusal_for_tests || kind.locks_bar_reading) return true;
  return ::flock(fd, LOCK_SH | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

// ---------------------------------------------------------------- a lock file found

// A lock file as a taker found it, and its holder judged.
struct Found {
  LockFileStamp stamp;
  HolderRecord record;
  Liveness liveness = Liveness::Unknown;
};

// A file's time in nanoseconds since 1970. Anyone who may make a file may
// give it any time: one past what that count holds (the year 2262) counts
// as the last it holds.
std::int64_t modified_ns(const struct stat& st) {
  constexpr std::int64_t kLastSecond = std::numeric_limits<std::int64_t>::max() / 1000000000 - 1;
  const std::int64_t seconds = std::clamp<std::int64_t>(st.st_mtim.tv_sec, -kLastSecond, kLastSecond);
  return seconds * 1000000000 + st.st_mtim.tv_nsec;
}

LockFileStamp stamp_of(const fs::path& file, const struct stat& st) {
  LockFileStamp stamp;
  stamp.file = file;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = static_cast<std::uint64_t>(st.st_size);
  stamp.modified_ns = modified_ns(st);
  return stamp;
}

bool same_inode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// What a holder keeps of its file as it took it, to tell later whether the
// name still stands for it as it was (HeldLocks::taken_over).
void note_as_taken(int fd, Held& held) {
  struct stat st {};
  if (::fstat(fd, &st) == 0) held.written = st.st_mtim;
  held.inode_kept = file_system_of(fd).local;
}

// When the lock was taken: as its text says, else when its file was last
// written. Neither is trusted beyond now (a clock that runs ahead, or a
// time anyone may plant): none where both are still to come.
std::optional<std::chrono::system_clock::time_point> since_of(const Found& found) {
  using namespace std::chrono;
  const auto now = system_clock::now();
  if (found.record.since > 0 && found.record.since <= system_clock::to_time_t(now))
    return system_clock::time_point(duration_cast<system_clock::duration>(seconds(found.record.since)));
  const system_clock::time_point written(duration_cast<system_clock::duration>(nanoseconds(found.stamp.modified_ns)));
  if (found.stamp.modified_ns >= 0 && written <= now) return written;
  return std::nullopt;
}

// Something that is no regular file stands at a lock's name: told by name.
[[noreturn]] void refuse_other_kind(const fs::path& name, const struct stat& st) {
  throw FileError(name, FileError::Step::Create, no_file_to_read(st.st_mode));
}

// Opens a lock file to judge or remove it: for reading and writing where
// this user may, else for reading; without following a link and without
// blocking. -1 with errno when it cannot be opened.
int open_lock_file(const fs::path& file) {
  constexpr int kHow = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = ::open(file.c_str(), O_RDWR | kHow);
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY))
    fd = ::open(file.c_str(), O_RDONLY | kHow);
  return fd;
}

// A lock file of this very process that it does not hold (a release that
// could not remove it): nobody's. One it holds under another name of the
// same file is its own, and busy.
bool left_by_this_process(const Found& found) {
  const ProcessIdentity me = this_process();
  const ProcessIdentity& holder = found.record.identity;
  if (!found.record.identified() || holder.pid != me.pid || holder.start != me.start || holder.boot != me.boot ||
      holder.pid_namespace != me.pid_namespace)
    return false;
  for (const auto& [key, held] : registry())
    if (held.text == found.stamp.text) return false;
  return true;
}

// The lock file at `file`, judged; none when it went away or changed while
// it was looked at (look again). Throws FileError for anything else than a
// regular file at the name.
std::optional<Found> inspect(const fs::path& name, const fs::path& file) {
  struct stat named {};
  if (::lstat(file.c_str(), &named) != 0) {
    if (errno == ENOENT) return std::nullopt;
    throw FileError(name, FileError::Step::Read, errno);
  }
  if (S_ISLNK(named.st_mode)) return std::nullopt;  // made a link meanwhile: resolved again
  if (!S_ISREG(named.st_mode)) refuse_other_kind(name, named);
  Found found;
  KernelLock kernel = KernelLock::CannotTell;
  FileSystemKind kind;
  const int fd = open_lock_file(file);
  if (fd >= 0) {
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !same_inode(opened, named) || !S_ISREG(opened.st_mode)) {
      ::close(fd);
      return std::nullopt;
    }
    found.stamp = stamp_of(file, opened);
    found.stamp.text = read_open_file(fd);
    found.stamp.readable = true;
    kind = file_system_of(fd);
    kernel = kernel_lock_of(fd, kind);
    ::close(fd);
  } else {
    if (errno == ENOENT || errno == ELOOP) return std::nullopt;
    if (errno != EACCES && errno != EPERM) throw FileError(name, FileError::Step::Read, errno);
    // Not to be opened by this user (a lock of an earlier version made under
    // a strict umask): judged by what the folder shows of it.
    found.stamp = stamp_of(file, named);
    kind = file_system_of(file.parent_path());
  }
  found.record = read_holder_text(found.stamp.text);
  Standpoint where;
  where.kernel = kernel;
  where.local = kind.local;
  where.same_lock_file =
      found.record.lock_file.device == found.stamp.device && found.record.lock_file.inode == found.stamp.inode;
  const auto since = since_of(found);
  where.just_made = since && std::chrono::system_clock::now() - *since < kUnwrittenFor;
  where.file_owner = named.st_uid;
  where.left_by_this_process = left_by_this_process(found);
  ask_this_computer(found.record, where);
  found.liveness = judge(found.record, where);
  return found;
}

LockHolder holder_of(const fs::path& name, const Found& found) {
  LockHolder holder;
  holder.file = name;
  holder.who = from_utf8(found.record.who);
  holder.computer = from_utf8(found.record.host);
  if (found.record.pid > 0) holder.process = std::to_wstring(found.record.pid);
  holder.since = since_of(found).value_or(std::chrono::system_clock::now());
  holder.alive_known = found.liveness == Liveness::Alive;
  holder.judged = found.stamp;
  return holder;
}

// ---------------------------------------------------------------- taking

// A temporary file of a taker beside lock file `lock`: "." + its name + "."
// + 16 hex digits; a break lock's temporaries carry ".break" (once for each
// level of break lock) in between.
std::string temporary_prefix(const fs::path& lock) { return "." + lock.filename().string() + "."; }

bool temporary_of(const std::string& name, const std::string& prefix) {
  if (!name.starts_with(prefix)) return false;
  std::string_view rest = std::string_view(name).substr(prefix.size());
  while (rest.starts_with(kBreakSuffix.substr(1)) && rest.size() > kBreakSuffix.size() &&
         rest[kBreakSuffix.size() - 1] == '.')
    rest.remove_prefix(kBreakSuffix.size());
  return rest.size() == 16 && rest.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Temporaries of takers that crashed between making and linking them;
// looked for once a run per lock.
void remove_temporaries_left(const fs::path& file) {
  const std::string prefix = temporary_prefix(file);
  DIR* folder = ::opendir(file.parent_path().c_str());
  if (!folder) return;
  const long long now = std::time(nullptr);
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (!temporary_of(name, prefix)) continue;
    struct stat st {};
    if (::fstatat(::dirfd(folder), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    // Written that long ago, or said to be written that long from now (a
    // time anyone may give a file): no taker's.
    const long long written = st.st_mtim.tv_sec;
    if (written < now - kTemporaryAge.count() || written > now + kTemporaryAge.count())
      ::unlinkat(::dirfd(folder), name.c_str(), 0);
  }
  ::closedir(folder);
}

// The file system has no hard links, or none for this file.
bool no_links(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS || error == EMLINK;
}

enum class Attempt { Taken, Found, Again };

// The text of a holder of this process, for the lock file `written` as this
// process sees it. This computer's record of its boots is brought forward
// with it.
std::string new_holder_text(int written) {
  struct stat st {};
  LockFileIdentity lock_file;
  if (::fstat(written, &st) == 0)
    lock_file = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  const long long since = std::time(nullptr);
  std::string text = holder_text(this_process(), random_hex(32), since, lock_file);
  record_this_boot(since);
  return text;
}

// The holder's text written into a file just made (`written`, open for
// writing), and the file opened again for reading only with the holder's
// kernel locks: the descriptor the holder keeps. The text only tells who
// holds the lock: a file that cannot take it all (no room, a size limit)
// holds the lock all the same, and says less. -1 with errno when the file
// cannot be opened again.
int hold_written(int written, const fs::path& path) {
  const FileSystemKind kind = file_system_of(written);
  (void)write_all(written, new_holder_text(written));
  // On a share the text must reach the server before others look.
  if (!kind.local) (void)::fdatasync(written);
  // Writable by its holder alone and readable by every user whatever the
  // umask: anyone who may use the folder can tell who holds it, and take it
  // over once it is dead (a removal needs the folder's right alone), but
  // nobody else can change its text, which its holder's release checks.
  (void)::fchmod(written, 0644);
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat a {}, b {};
  if (fd >= 0 && (::fstat(fd, &a) != 0 || ::fstat(written, &b) != 0 || !same_inode(a, b))) {
    ::close(fd);
    errno = ESTALE;
    return -1;
  }
  if (fd >= 0) hold_kernel_locks(fd, kind);
  return fd;
}

// Where links cannot be made: the lock file itself made exclusively, then
// written (the earliest way, with this version's text).
Attempt create_exclusively(const fs::path& name, const fs::path& file, Held& held) {
  const int written = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (written < 0) {
    if (errno == EEXIST) return Attempt::Found;
    throw FileError(name, FileError::Step::Create, errno);
  }
  // Locked before it says anything, so that nobody takes it for a file
  // left without its text meanwhile.
  hold_kernel_locks(written, file_system_of(written));
  const int fd = hold_written(written, file);
  const int failure = errno;
  ::close(written);
  if (fd < 0) {
    ::unlink(file.c_str());
    throw FileError(name, FileError::Step::Create, failure);
  }
  held.fd = fd;
  held.file = file;
  held.text = read_open_file(fd);  // as far as it could be written
  note_as_taken(fd, held);
  return Attempt::Taken;
}

// One attempt to take the lock of `name`: taken, or a lock file found there.
Attempt take_once(const fs::path& name, const fs::path& file, Held& held) {
  // A lock file that stands is judged without making a temporary for it:
  // a taker that waits looks every few milliseconds.
  struct stat standing {};
  if (::lstat(file.c_str(), &standing) == 0) return Attempt::Found;
  const fs::path temporary = file.parent_path() / (temporary_prefix(file) + random_hex(16));
  const int written = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (written < 0) throw FileError(name, FileError::Step::Create, errno);
  const int fd = hold_written(written, temporary);
  if (fd < 0) {
    const int failure = errno;
    ::close(written);
    ::unlink(temporary.c_str());
    throw FileError(name, FileError::Step::Create, failure);
  }
  int failure = ::link(temporary.c_str(), file.c_str()) == 0 ? 0 : errno;
  if (failure) {
    // NFS: the link made, its answer lost and the call repeated.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_nlink == 2) failure = 0;
  }
  ::close(written);
  ::unlink(temporary.c_str());
  if (!failure) {
    held.fd = fd;
    held.file = file;
    held.text = read_open_file(fd);  // as far as it could be written
    note_as_taken(fd, held);
    return Attempt::Taken;
  }
  ::close(fd);
  if (failure == EEXIST) return Attempt::Found;
  if (failure == ENOENT) return Attempt::Again;  // the temporary removed meanwhile
  if (no_links(failure)) return create_exclusively(name, file, held);
  throw FileError(name, FileError::Step::Create, failure);
}

void release(Held& held) {
  // Removed while still locked, and only while the name still stands for
  // this holder's own file: another holder's is never removed.
  struct stat opened {}, named {};
  if (::fstat(held.fd, &opened) == 0 && ::lstat(held.file.c_str(), &named) == 0 && same_inode(opened, named) &&
      S_ISREG(named.st_mode)) {
    const int fd = ::open(held.file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      if (read_open_file(fd) == held.text) ::unlink(held.file.c_str());
      ::close(fd);
    }
  }
  ::close(held.fd);
  held.fd = -1;
}

// The open file is the very file judged: the same file, size, time and text.
bool is_judged(int fd, const LockFileStamp& judged) {
  struct stat opened {};
  return ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_dev == judged.device &&
         opened.st_ino == judged.inode && static_cast<std::uint64_t>(opened.st_size) == judged.size &&
         modified_ns(opened) == judged.modified_ns && (!judged.readable || read_open_file(fd) == judged.text);
}

// A file that this user may not open is the very file judged by what the
// folder shows of it.
bool is_judged_unopened(const struct stat& named, const LockFileStamp& judged) {
  const LockFileStamp stamp = stamp_of(judged.file, named);
  return !judged.readable && stamp.inode == judged.inode && stamp.device == judged.device &&
         stamp.size == judged.size && stamp.modified_ns == judged.modified_ns;
}

// The holder's file still stands at its name.
bool still_at_its_name(const Held& held) {
  struct stat opened {}, named {};
  return ::fstat(held.fd, &opened) == 0 && ::lstat(held.file.c_str(), &named) == 0 && same_inode(opened, named);
}

enum class Broken { Yes, Changed, Busy };

// The break lock of a lock file, or of a break lock: beside it, its name
// and ".break".
fs::path break_lock_of(const fs::path& file) {
  return file.parent_path() / (file.filename().string() + std::string(kBreakSuffix));
}

Broken remove_judged(const fs::path& name, const LockFileStamp& judged, std::optional<Found>& blocking);

// Takes the break lock `breaker` for a moment, waiting up to kBreakWait: a
// dead one is removed as any dead lock file is, under its own break lock.
// False when it stays busy; what holds it then in `blocking`.
bool take_break_lock(const fs::path& name, const fs::path& breaker, Held& held, std::optional<Found>& blocking) {
  const auto deadline = Clock::now() + kBreakWait;
  for (;;) {
    const Attempt attempt = take_once(name, breaker, held);
    if (attempt == Attempt::Taken) return true;
    std::optional<Found> found;
    if (attempt == Attempt::Found) found = inspect(name, breaker);
    if (found && found->liveness == Liveness::Dead) {
      remove_judged(name, found->stamp, blocking);
    } else if (found) {
      blocking = std::move(found);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (Clock::now() >= deadline) return false;
  }
}

// Removes the lock file judged (a lock's, or a break lock's), only while it
// still stands at its name as it was judged (5.): under its break lock, with
// the file's shared flock taken where the flock version could take it in
// place; nothing is moved. Every file judged dead goes this one way. Busy
// when the break lock stays busy (what holds it then in `blocking`), or that
// flock cannot be had.
Broken remove_judged(const fs::path& name, const LockFileStamp& judged, std::optional<Found>& blocking) {
  Held break_held;
  if (!take_break_lock(name, break_lock_of(judged.file), break_held, blocking)) return Broken::Busy;
  struct ReleaseBreak {
    Held& held;
    ~ReleaseBreak() { release(held); }
  } release_break{break_held};

  const fs::path& file = judged.file;
  struct stat named {};
  if (::lstat(file.c_str(), &named) != 0) return errno == ENOENT ? Broken::Yes : Broken::Changed;
  if (!S_ISREG(named.st_mode)) return Broken::Changed;
  const int fd = open_lock_file(file);
  if (fd < 0) {
    if (errno == ENOENT) return Broken::Yes;
    if (!is_judged_unopened(named, judged) || !still_at_its_name(break_held)) return Broken::Changed;
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) throw FileError(name, FileError::Step::Delete, errno);
    return Broken::Yes;
  }
  struct stat opened {};
  const bool same = ::fstat(fd, &opened) == 0 && same_inode(opened, named) && is_judged(fd, judged);
  // One who holds the flock version's exclusive lock on a text of a kind
  // that version takes in place: that holder, or another user's lock. Not
  // to be removed now, and not changed either.
  if (same && read_holder_text(judged.text).may_be_taken_in_place() && !lock_to_remove(fd, file_system_of(fd))) {
    ::close(fd);
    return Broken::Busy;
  }
  Broken result = Broken::Changed;
  if (same) {
    // Still at its name now that nobody can take it in place, and the break
    // lock still this remover's.
    struct stat again {};
    if (::lstat(file.c_str(), &again) == 0 && same_inode(again, opened) && still_at_its_name(break_held)) {
      if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
        const int failure = errno;
        ::close(fd);
        throw FileError(name, FileError::Step::Delete, failure);
      }
      result = Broken::Yes;
    }
  }
  ::close(fd);
  return result;
}

// Removes what is left beside a lock of its break locks, where dead: a
// break lock of a taker that crashed, and a break lock's break lock of one
// that crashed while it removed that.
// Nothing depends on it: what cannot be removed (no right to the folder)
// stays.
void remove_dead_break_locks(const fs::path& name, const fs::path& file) {
  for (const std::string_view suffix : {kBreakSuffix, kBreakOfBreakSuffix}) {
    const fs::path left = file.parent_path() / (file.filename().string() + std::string(suffix));
    struct stat st {};
    if (::lstat(left.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    try {
      std::optional<Found> blocking;
      if (const auto found = inspect(name, left); found && found->liveness == Liveness::Dead)
        remove_judged(name, found->stamp, blocking);
    } catch (const FileError&) {
    }
  }
}

// Takes one lock, waiting up to the deadline; true when taken, with its key.
bool take_one(const fs::path& name, Clock::time_point deadline, bool for_run, LockHolder& busy, LockKey& key) {
  thread_local std::mt19937 gen(std::random_device{}());
  Clock::time_point changing_since;  // of the changes in a row
  int looks = 0, changes = 0, rereads = 0;
  for (;;) {
    std::optional<Found> found, blocking;
    {
      std::lock_guard guard(registry_mutex());
      // A lock file that is a link in its folder stays one; one that leads
      // out of it is refused.
      const fs::path file = file_in_its_folder(name, FileError::Step::Create);
      if (const auto it = held_at(file); it != registry().end()) {
        ++it->second.count;
        key = it->first;
        return true;
      }
      Held held;
      held.for_run = for_run;
      const Attempt attempt = take_once(name, file, held);
      if (attempt == Attempt::Taken) {
        struct stat st {};
        if (::fstat(held.fd, &st) != 0) {
          const int failure = errno;
          release(held);
          throw FileError(name, FileError::Step::Create, failure);
        }
        held.count = 1;
        key = key_of(st);
        registry()[key] = std::move(held);
        static std::set<std::string> tidied;
        if (tidied.insert(file.string()).second) remove_temporaries_left(file);
        remove_dead_break_locks(name, file);
        return true;
      }
      if (attempt == Attempt::Found) found = inspect(name, file);
      if (found && found->liveness == Liveness::Dead && remove_judged(name, found->stamp, blocking) != Broken::Busy)
        found.reset();  // taken away: taken again at once
    }
    if (!found) {
      // Opened a moment too early or too late (made, removed or replaced
      // meanwhile): looked at again, but not for ever.
      if (changes++ == 0) changing_since = Clock::now();
      if (Clock::now() - changing_since > kChangingFor) throw FileError(name, FileError::Step::Create, ELOOP);
      if (changes > 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    changes = 0;
    // A dead holder whose file cannot be removed for a break lock that stays
    // busy: that break lock's holder is the one the caller waits for.
    busy = holder_of(name, blocking ? *blocking : *found);
    // A text caught while an earlier version writes it: read once more.
    if (found->record.format == HolderFormat::Unreadable && found->stamp.readable && rereads++ < 3) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    if (for_run || Clock::now() >= deadline) return false;
    // A few milliseconds, not the same for two who wait; longer once the
    // wait has lasted.
    const bool long_wait = Clock::now() + std::chrono::seconds(1) < deadline && looks > 200;
    std::this_thread::sleep_for(std::chrono::milliseconds(long_wait ? 20 + gen() % 20 : 2 + gen() % 6));
    ++looks;
  }
}

void release_key(const LockKey& key) {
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
    LockKey key;
    LockHolder busy;
    if (!take_one(file, Clock::now() + wait, false, busy, key)) {
      held.release();
      return busy;
    }
    held.files_.push_back(key);
  }
  return held;
}

std::variant<HeldLocks, LockHolder> take_lock_for_run(const fs::path& file) {
  HeldLocks held;
  LockKey key;
  LockHolder busy;
  if (!take_one(file, Clock::now(), true, busy, key)) return busy;
  held.files_.push_back(key);
  return held;
}

bool break_lock(const LockHolder& holder) {
  std::lock_guard guard(registry_mutex());
  if (holder.judged.file.empty()) return false;
  // The file that blocked: the lock's own, or a break lock of it.
  std::optional<Found> blocking;
  return remove_judged(holder.file, holder.judged, blocking) == Broken::Yes;
}

void clear_dead_lock(const fs::path& name) {
  std::lock_guard guard(registry_mutex());
  const fs::path file = file_in_its_folder(name, FileError::Step::Create);
  if (held_at(file) != registry().end()) return;
  std::optional<Found> blocking;
  if (const auto found = inspect(name, file); found && found->liveness == Liveness::Dead)
    remove_judged(name, found->stamp, blocking);
  remove_dead_break_locks(name, file);
}

std::vector<fs::path> locks_held() {
  std::lock_guard guard(registry_mutex());
  std::vector<fs::path> files;
  for (const auto& [key, held] : registry())
    if (!held.for_run) files.push_back(held.file);
  return files;
}

std::vector<fs::path> HeldLocks::taken_over() const {
  std::lock_guard guard(registry_mutex());
  std::vector<fs::path> lost;
  for (const auto& key : files_) {
    const auto it = registry().find(key);
    if (it == registry().end()) continue;
    const Held& held = it->second;
    // Its name stands for this holder's own file: the inode it keeps open,
    // and, where an inode may be given again, this holder's text.
    struct stat at_name {}, kept {};
    bool own = ::lstat(held.file.c_str(), &at_name) == 0 && S_ISREG(at_name.st_mode) &&
               ::fstat(held.fd, &kept) == 0 && same_inode(at_name, kept) &&
               static_cast<std::size_t>(at_name.st_size) == held.text.size() &&
               at_name.st_mtim.tv_sec == held.written.tv_sec && at_name.st_mtim.tv_nsec == held.written.tv_nsec;
    if (own && !held.inode_kept) {
      const int fd = ::open(held.file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      struct stat opened {};
      own = fd >= 0 && ::fstat(fd, &opened) == 0 && same_inode(opened, kept) && read_open_file(fd) == held.text;
      if (fd >= 0) ::close(fd);
    }
    if (!own) lost.push_back(held.file);
  }
  return lost;
}

}  // namespace dorv
