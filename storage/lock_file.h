// Lock files that die with their holder.
//
// A lock is a file (prr.lck) in the folder it covers. Its text only says who
// holds it ("host pid", a token of this taking, and how the lock is held);
// whether it is held is known from the operating system:
//
// 1. The holder keeps the file open and holds a kernel advisory lock on it
//    (flock) for as long as it holds the lock. The kernel drops that lock
//    when the holder's process ends, however it ends: a lock whose holder no
//    longer lives is taken over at once, without a box and without a wait.
// 2. Taking: open (creating) the file, take the kernel lock without
//    waiting, then check that the file still stands at its name (a holder
//    removes its file on release; a taker that opened it just before holds
//    a lock on a file nobody else sees and starts again).
// 3. Releasing: the file is removed while the kernel lock is still held,
//    and only while the name still stands for the file this holder locked;
//    then the file is closed.
// 4. Where the folder's file system cannot lock (some network shares), the
//    file itself is the lock: created exclusively, removed by its holder
//    only while it still holds the holder's token. A crash leaves it, and
//    nobody can tell a dead holder from a live one: the one who waits is
//    told so (LockHolder::alive_known) and may remove it by hand. A file
//    held so is never taken over by one who can lock, while it stands.
// 5. One process takes a lock it holds again at once (counted); the last
//    release frees it.
// 6. No box is shown while a lock is held: taking several locks waits for
//    each without asking, and when one stays busy all that were taken are
//    released before the caller asks the user (take_locks).
#pragma once
#include <chrono>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace dorv {

// A lock that stays busy: who holds it, as far as can be known.
struct LockHolder {
  std::filesystem::path file;  // the lock file, as it is on the disk
  std::wstring who;            // "host 1234", as the holder wrote it; empty when it says nothing
  // False where the folder's file system cannot lock: only the file says
  // the lock is held, and a crashed holder leaves it.
  bool alive_known = true;
};

// Locks this process holds, released together (the last of each counted
// taking removes its file). Move-only.
class HeldLocks {
 public:
  HeldLocks() = default;
  ~HeldLocks() { release(); }
  HeldLocks(HeldLocks&& other) noexcept : files_(std::move(other.files_)) { other.files_.clear(); }
  HeldLocks& operator=(HeldLocks&& other) noexcept;
  HeldLocks(const HeldLocks&) = delete;
  HeldLocks& operator=(const HeldLocks&) = delete;
  void release();

 private:
  friend std::variant<HeldLocks, LockHolder> take_locks(const std::vector<std::filesystem::path>&,
                                                         std::chrono::milliseconds);
  friend std::variant<HeldLocks, LockHolder> take_lock_for_run(const std::filesystem::path&);
  std::vector<std::string> files_;  // the keys of the locks taken, in order
};

// Takes every lock of `files` in this order, all or none, waiting for each
// up to `wait`. A lock whose holder is dead is taken at once. When one stays
// busy, nothing taken by this call is held any more and its holder is
// returned. Throws FileError when a lock file cannot be opened or created
// (no room, a link out of its folder).
std::variant<HeldLocks, LockHolder> take_locks(const std::vector<std::filesystem::path>& files,
                                               std::chrono::milliseconds wait);

// A lock held for the whole run of the program (the program folder's),
// taken without waiting. It does not count among the locks held (below):
// nobody waits for it. Where the file system cannot lock, nothing is taken
// and the run goes on, as it did before such a lock existed.
std::variant<HeldLocks, LockHolder> take_lock_for_run(const std::filesystem::path& file);

// The lock files this process holds now, the run's own lock left out.
std::vector<std::filesystem::path> locks_held();

// Set by the tests to act as on a file system that cannot lock.
inline bool kernel_locks_refused_for_tests = false;

}  // namespace dorv
