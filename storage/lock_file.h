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
//    own beside the lock (".prr.lck.<16 hex digits>"), makes it readable by
//    every user and writable by its holder alone whatever the umask (anyone
//    who may use the folder can tell who holds it, and take it over once
//    its holder is gone, which needs only the folder's right; nobody else
//    can change the text that the holder's release checks), flushes it where
//    the file system is not local, takes its kernel locks (2.) and links it
//    to the lock's name. link() makes the name or fails with EEXIST in one
//    step on every file system; on NFS a link whose answer was lost is told
//    by the temporary's link count. The temporary's name is then removed.
//    So a lock file is never seen without its text. Where the file system
//    has no hard links (FAT, some FUSE shares) the lock file itself is made
//    exclusively (O_EXCL), locked, and then written. A temporary left by a
//    taker that crashed is removed by the next holder once it is ten
//    seconds old. A text that cannot be written whole (no room) leaves the
//    lock held all the same: it only says less.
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
//    "file" (the ways before take such a file for a lock the file alone
//    holds, which it is), then the boot of the holder's computer, its
//    process namespace, its process's start, the computer's persistent
//    identity, when the lock was taken, and the lock file's device and
//    inode as the holder sees them. It is a claim, nothing more: whether the
//    holder lives is judged from what this computer can see. Taking a lock
//    also brings forward the taking user's record of this computer's boots
//    (process_status.h): the boots he took locks in, each with when he last
//    took one in it, on this computer's own local disk, his alone.
// 4. Judging a lock file found. It is opened without following a link,
//    without blocking, for reading and writing where this user may (an NFS
//    client takes an exclusive lock only on a file open for writing) and
//    else for reading. Anything else at its name (a folder, a FIFO, a
//    device) is told by name, never opened or waited on. Its text is read
//    into one holder record (lock_liveness.h), whatever version wrote it:
//
//    text          written by                    how its holder held it
//    ------------  ----------------------------  ------------------------------
//    (none)        any way, a moment before its  the ways that lock, lock first
//                  text; or not readable here
//    host pid      the earliest version          the file alone, no kernel lock
//    + token       the version after it          the file alone, no kernel lock
//    + "kernel"    the flock version             an exclusive flock, all along
//    + "file"      the same, where it could not  the file alone, no kernel lock
//                  lock
//    + identity    the version before this one   shared flock and byte lock
//    + lock file   this version                  shared flock and byte lock
//
//    and judged by one table, the first row that fits deciding:
//
//     # the record says             where this program stands          holder
//     - ------------------------    ---------------------------------  -------
//     1 identity of this process    it holds no lock with that text    dead
//     2 identity, or host pid of    its process asked here (identity:  gone:
//       this computer's host name   same boot and process namespace,   dead
//                                   with its start; else by number)
//     3 identity of another boot,   the record of the user the file    dead
//       this computer's machine     belongs to, or of this user: that
//       identity, a time gone by    boot, the lock taken no later than
//                                   he last took one in it
//     4 identity                    that process runs                  alive
//     5 a way that kept kernel      a kernel lock held on the file     alive
//       locks (none, "kernel",
//       identity)
//     6 (none), "kernel"            local file system, no kernel lock  dead
//                                   (no text: not written within the
//                                   last two seconds)
//     7 identity of this boot       local file system, no kernel lock  dead
//       (this version: and the      (this version: the file seen here
//       lock file)                  at the device and inode it names)
//     8 host pid of this computer   that process runs                  alive
//     9 anything else                                                  unknown
//
//    What each row rests on. 2, 4, 8: a process of this computer, told by
//    /proc; a pid given again is told by the start where the text gives one
//    (identity) and not otherwise. A holder shown gone decides before any
//    kernel lock (2 and 3 before 5): anyone who may read the file may take
//    a shared flock on it, which must not keep a gone holder alive. 3: a
//    boot is never shared by another computer, not even by one made from
//    this one's image, and each user's record of this computer's boots is
//    on its own disk, his alone: an image carries only the boots from
//    before the imaging, and a clone that still runs one of those (imaged
//    while running) took its lock after this computer last took one in
//    that boot. It is trusted only as far as neither another user nor
//    another computer can make it: the record's folder and the boot's file
//    belong to the user whose record it is (ownership, no link), that user
//    is the lock file's or this one, the text names this computer's
//    machine identity (a computer whose /var/tmp was copied from another's
//    holds that one's boots, not its identity), and neither the text's
//    time nor the record's is still to come. Nothing else tells a restart:
//    a clone shares this computer's machine identity and may share its
//    host name, and a lock taken before this boot may be a clone's (it has
//    run since the morning, or its clock lags). 5: a kernel lock is held by
//    a holder that lives, on any file system; the earliest ways took none,
//    so for them it says nothing. 6, 7: on a local file system the kernel
//    locks of every process of this computer are seen, and a holder of
//    those ways kept one all along; but a holder in a container that
//    reaches the file through a view of its own (a FUSE mount, another
//    path) locks another file of the kernel's: only the device and inode
//    its text names, seen the same here, show that its locks would reach
//    this file (in one boot, one kernel numbers the devices). The version
//    before this one did not name them, and keeps its own rule. No time
//    read from disk is trusted beyond now: a text's or file's time still
//    to come (or past what a count of nanoseconds holds) makes no lock
//    just made, and names none as held since then. 9: a holder on another
//    computer, where a free kernel lock proves nothing (NFS, SMB, FUSE, 9p,
//    anything not known to be local: locks that stay on a client, or a
//    lease that ended) and no process of it can be asked; a holder in
//    another process namespace whose file is not seen as its own; a boot
//    that no record trusted here holds (none written, or unwritable, or
//    another user's).
// 5. A dead holder's lock is taken over at once, without a box. Every file
//    judged dead, a lock's or a break lock's, is removed one way, and
//    nothing is ever moved: the remover takes the lock "<its name>.break"
//    the same way, opens the file, takes a shared flock on it where its text
//    is one that the flock version takes in place (no "file" line; while
//    such a taker holds it, it stands), checks that the name still stands
//    for the very file judged (the same file, size, time and text) and that
//    its break lock is still its own, unlinks the name and releases the
//    break lock; a taker then takes the lock afresh. Why no live file is
//    ever removed so: a name loses its file only by an unlink (its holder's,
//    of its own file, or a remover's), and a new file is made at a name only
//    while it is empty. Every remover of a file at a name holds that name's
//    break lock from its check to its unlink, and the holder of the file
//    judged is gone: so nothing unlinks the name in between, nothing can be
//    made there either, and what is unlinked is the file checked. A remover
//    that comes later finds the name empty or standing for a new file, and
//    removes nothing. So two takers never both hold the lock.
//    Moving the file aside to check it there, and putting back what was
//    not the file judged, would not do: while a live file is away its name
//    is empty, a third taker takes the lock, and the holder of the file
//    moved still holds it too. A break lock found dead is removed the same
//    way, under its own break lock ("<name>.break.break"), and that one's
//    likewise: a level is there only where a remover crashed at the level
//    below, so the chain ends, and no break lock, however many crashes left
//    one, blocks anything. Dead break locks and their break locks beside a
//    lock taken are removed too.
// 6. A lock whose holder is unknown is waited for as a live one; then it is
//    returned busy with what is known: the holder's computer, process and
//    since when (from its text, or the file's time), and that nobody can
//    tell whether it lives. A dead lock whose break lock stays busy returns
//    that break lock's holder instead: a dead holder is never named as one
//    whose life is unknown. The caller may ask the user and take it over
//    (break_lock): exactly the file judged is removed, as in 5. The
//    holder's computer, at its own next start, takes its dead lock over at
//    once (same boot: by its process; after a restart: by the record of
//    boots of the user who took it, or of the user who starts).
// 7. Releasing: the file is removed while the kernel locks are still held,
//    and only while its name still stands for this holder's own file (the
//    same file, this holder's text): another holder's file is never
//    removed. Then it is closed.
// 8. One process takes a lock it holds again at once (counted); the last
//    release frees it. A lock held is known by its file's device and inode,
//    as the file system knows the file: reached through another name of
//    its folder (a bind mount, which no path tells) it is the same lock.
// 9. No box is shown while a lock is held: taking several locks waits for
//    each without asking, and when one stays busy all that were taken are
//    released before the caller asks the user (take_locks).
//
// Where it cannot hold: a holder of the flock version trusts flock, and on a
// share whose clients keep kernel locks to themselves still takes over a
// lock held from another client. The earliest texts name a host and a
// process alone: a computer cloned from this one with the same host name, or
// a container of this computer with that host name, is taken for this
// computer by them. What a clone of a running computer can still do, where
// it keeps that computer's machine identity and the copy of its disk or of
// its /var/tmp was made while that computer held a lock: the clone takes
// that lock, held still by the original, for its own from before a restart;
// and where the clone goes on in the original's boot (a running image cloned
// with its memory), each takes the locks the other holds in that boot for
// its own, gone or from before a restart. A clone with a machine identity of
// its own does neither after a restart. The user a lock file belongs to can
// make his record take a clone's lock for this computer's own, as one who
// may remove the lock file can anyway; so can, on a share that shows every
// file as one user's, that user. On a share another user's shared kernel
// lock keeps alive a holder whose process cannot be asked from here. A FUSE
// share that caches names may answer EEXIST for a file another client
// removed a moment ago: the taker waits a moment longer, nothing worse. A
// taker of an earlier release of this version moves a dead break lock aside
// to remove it, under no break lock: beside such a workstation a live break
// lock may still be moved away for a moment. A holder that the user takes
// for gone by word while it lives may release its file between a remover's
// check and its unlink: the remover then removes the lock of whoever took it
// next.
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

// A lock as the file system keys its file: its device and inode.
struct LockKey {
  std::uint64_t device = 0, inode = 0;
  auto operator<=>(const LockKey&) const = default;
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
  std::vector<LockKey> files_;  // the keys of the locks taken, in order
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
