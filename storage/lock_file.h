// Lock files that exclude on every file system a folder may be reached
// through, and that do not outlive their holder where that can be known.
//
// A lock is a file (prr.lck, dorv.lck) in the folder it covers. It is held
// while the file exists: whoever makes the file holds the lock, whoever
// finds it made waits. A kernel lock alone would not do: on a share whose
// clients keep kernel locks to themselves (sshfs and other FUSE shares, SMB
// mounted with nobrl, NFS mounted with local_lock) flock succeeds on every
// client and excludes nobody on another one; whether a file exists is
// decided by the file's server for every client alike.
//
// 1. Taking. The holder writes its whole text into a temporary file of its
//    own beside the lock (".prr.lck.<16 hex digits>"), makes it readable
//    and writable by every user whatever the umask (so that any user of the
//    folder can tell who holds it and take it over once its holder is
//    gone), flushes it where the file system is not local, takes its kernel
//    locks (2.) and links it to the lock's name. link() makes the name or
//    fails with EEXIST in one step on every file system; on NFS a link whose
//    answer was lost is told by the temporary's link count. The temporary's
//    name is then removed. So a lock file is never seen without its text.
//    Where the file system has no hard links (FAT, some FUSE shares) the
//    lock file itself is made exclusively (O_EXCL) and then written. A
//    temporary left by a taker that crashed is removed by the next holder
//    once it is ten seconds old. A text that cannot be written whole (no
//    room) leaves the lock held all the same: it only says less.
// 2. The holder keeps the file open for reading only (a lock must not keep
//    its folder's file system from being made read-only), with shared
//    kernel locks: flock on the whole file, and an open-file-description
//    lock on one byte far past the text (1 GiB), which an NFS client takes
//    at the server, where the server's own processes and the other clients
//    see it. On SMB a byte-range lock bars the others from reading what it
//    covers, and flock is one on the whole file there: flock is left out,
//    and the text stays readable. Any refusal of a kernel lock is no
//    failure: the file holds the lock all the same, and the judgment below
//    only loses a witness.
// 3. The text says who holds the lock: "host pid", a token of this taking,
//    "file" (the ways before this one take such a file for a lock the file
//    alone holds, which it is), then the boot of the holder's computer, its
//    process namespace, its process's start, the computer's persistent
//    identity and when the lock was taken. It is a claim, nothing more:
//    whether the holder lives is judged from what this computer can see.
// 4. Judging a lock file found. It is opened without following a link,
//    without blocking, for reading and writing where this user may (an NFS
//    client takes an exclusive lock only on a file open for writing) and
//    else for reading. Anything else at its name (a folder, a FIFO, a
//    device) is told by name, never opened or waited on. Its holder is
//    - alive when anyone holds a kernel lock on it (flock, or a lock on the
//      byte), on any file system;
//    - judged by its process when it took the lock on this computer in this
//      boot and in this process namespace: alive while that process runs
//      with the start the text gives, dead once it has ended (a pid given
//      again to another process is told by its start). This holds on every
//      file system, shares included;
//    - dead when its computer's identity is this computer's, its boot is
//      another and it took the lock before this boot: this computer was
//      restarted since. A computer made from the same image, which took the
//      lock after this one booted, is not taken for this one;
//    - dead when no kernel lock is held on it on a local file system (ext4,
//      xfs, btrfs, tmpfs, overlay, f2fs, FAT, ...), whose kernel locks reach
//      every process of this computer, and its text says its holder took
//      kernel locks: a holder of the way before this one ("kernel"), one of
//      this version in another process namespace of this boot, or a file
//      too short to say;
//    - for texts of the earliest way ("host pid" alone, or "file" where the
//      way before this one could not lock), whose holders took no kernel
//      lock: dead when the host name is this computer's and that process is
//      gone from it; else alive as far as anyone can tell;
//    - else unknown: a holder on another computer, where a free kernel lock
//      proves nothing (NFS, SMB, FUSE, 9p, anything not known to be local:
//      locks that stay on a client, or a lease that ended) and no process
//      of this computer can be asked.
// 5. A dead holder's lock is taken over at once, without a box. The taker
//    takes the lock "<name>.break" the same way, opens the lock file, takes
//    its kernel locks (so that a holder of the way before this one cannot
//    take it in place meanwhile), checks that the name still stands for the
//    very file judged (the same file, size, time and text), removes it,
//    releases the break lock and takes the lock afresh. Under the break
//    lock only the file judged is removed, so two takers never both hold
//    the lock. A break lock left by a crash is judged as any lock is, under
//    its own break lock.
// 6. A lock whose holder is unknown is waited for as a live one; then it is
//    returned busy with what is known: the holder's computer, process and
//    since when (from its text, or the file's time), and that nobody can
//    tell whether it lives. The caller may ask the user and take it over
//    (break_lock): exactly the file judged is removed, as in 5. The
//    holder's computer, at its own next start, takes its dead lock over at
//    once (same boot: by its process; after a restart: by its identity).
// 7. Releasing: the file is removed while the kernel locks are still held,
//    and only while its name still stands for this holder's own file (the
//    same file, this holder's text): another holder's file is never
//    removed. Then it is closed.
// 8. One process takes a lock it holds again at once (counted); the last
//    release frees it.
// 9. No box is shown while a lock is held: taking several locks waits for
//    each without asking, and when one stays busy all that were taken are
//    released before the caller asks the user (take_locks).
//
// Where it cannot hold: a holder of the way before this one trusts flock,
// and on a share whose clients keep kernel locks to themselves still takes
// over a lock held from another client; a computer cloned from this one
// with the same host name is taken for this one by the earliest texts,
// which say nothing more. A FUSE share that caches names may answer EEXIST
// for a file another client removed a moment ago: the taker waits a moment
// longer, nothing worse.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace dorv {

// The very lock file judged: what a takeover checks before it removes it.
struct LockFileStamp {
  std::filesystem::path file;  // the file at the lock's name (the end of its link in its folder)
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t modified_ns = 0;
  std::string text;  // what it said; empty when it could not be read
  bool readable = false;
};

// A lock that stays busy: who holds it, as far as can be known.
struct LockHolder {
  std::filesystem::path file;  // the lock file, as it is on the disk
  std::wstring who;            // "host 1234", as the holder wrote it; empty when it says nothing
  std::wstring computer;       // the holder's computer, as it names itself; empty when the file does not say
  std::wstring process;        // the holder's process number; empty when the file does not say
  // When it was taken, as the holder says, else when the file was last written.
  std::chrono::system_clock::time_point since;
  // False where nobody can tell from here whether the holder still lives
  // (another computer on a share whose locks do not reach it); it may then
  // be taken over by the user's word (break_lock).
  bool alive_known = true;
  LockFileStamp judged;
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
  // The files of the locks held that no longer stand for this holder's
  // own: the name is gone, or names another file or another text (another
  // program took the lock over). Empty while every one is still held.
  std::vector<std::filesystem::path> taken_over() const;

 private:
  friend std::variant<HeldLocks, LockHolder> take_locks(const std::vector<std::filesystem::path>&,
                                                         std::chrono::milliseconds);
  friend std::variant<HeldLocks, LockHolder> take_lock_for_run(const std::filesystem::path&);
  std::vector<std::string> files_;  // the keys of the locks taken, in order
};

// Takes every lock of `files` in this order, all or none, waiting for each
// up to `wait`. A lock whose holder is dead is taken at once. When one stays
// busy, nothing taken by this call is held any more and its holder is
// returned. Throws FileError when a lock file cannot be made (no room, no
// right, a link out of its folder) or something else stands at its name.
std::variant<HeldLocks, LockHolder> take_locks(const std::vector<std::filesystem::path>& files,
                                               std::chrono::milliseconds wait);

// A lock held for the whole run of the program (the program folder's),
// taken without waiting: busy at once when its holder lives or cannot be
// known. It does not count among the locks held (below): nobody waits for it.
std::variant<HeldLocks, LockHolder> take_lock_for_run(const std::filesystem::path& file);

// Takes over a lock returned busy, whose holder the user says is gone:
// removes the very file judged, under the break lock, if it still stands.
// False when the lock changed meanwhile (released, or taken by another) or
// another taker is breaking it: the caller tries to take it again and asks
// anew. Throws FileError when the file cannot be removed.
bool break_lock(const LockHolder& holder);

// Removes a lock file whose holder is dead, as a taker would before taking
// it; any other is left as it is. Nothing is waited for.
void clear_dead_lock(const std::filesystem::path& file);

// The lock files this process holds now, the run's own lock left out.
std::vector<std::filesystem::path> locks_held();

// Set by the tests to the errno with which every kernel lock call is
// refused (0: none), as a file system that cannot lock refuses it.
inline int kernel_lock_refusal_for_tests = 0;

}  // namespace dorv
