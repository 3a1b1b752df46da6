// Who holds a lock, and whether that holder still lives: the identity of
// this process as a holder writes it into its lock file, one reader of every
// text any version of the program wrote there (into one holder record), and
// one table that judges that record from where this program stands. The
// rules, and the table itself, head storage/lock_file.h.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace dorv {

// A process as the holder of a lock.
struct ProcessIdentity {
  std::string host;                // the computer's host name, for the user to read
  long long pid = 0;
  unsigned long long start = 0;    // when the process started, in clock ticks after the boot; 0 unknown
  std::string boot;                // this boot of the computer; empty unknown
  unsigned long long pid_namespace = 0;  // the namespace its pid is counted in; 0 unknown
  std::string machine;             // the computer's persistent identity; empty unknown
};

// This process.
ProcessIdentity this_process();

// The lock file as its holder saw it when it wrote its text: which kernel
// locks reach it depends on that.
struct LockFileIdentity {
  std::uint64_t device = 0, inode = 0;
  bool known() const { return device != 0 || inode != 0; }
};

// The ways lock files have been written, earliest first, each with what its
// holders did.
enum class HolderFormat {
  Unreadable,     // empty, or not to be read by this user; made by any way, maybe a moment before its text
  HostPid,        // "host pid": made exclusively, no kernel lock, the file alone holds it
  HostPidToken,   // "host pid", token: the same, the token telling its holder's file
  KernelHeld,     // "host pid", token, "kernel": its holder kept an exclusive flock on the file
  FileHeld,       // "host pid", token, "file": that way where the kernel could not lock: no kernel lock
  Identified,     // "host pid", token, "file", boot, namespace, start, machine, since: shared kernel locks
  Current,        // Identified, and the lock file's device and inode as its holder saw them
};

// Every lock text read into one record.
struct HolderRecord {
  HolderFormat format = HolderFormat::Unreadable;
  std::string who;    // its first line ("host pid")
  std::string host;   // the host name of that line
  long long pid = 0;  // the process of that line; 0 when it names none
  ProcessIdentity identity;  // the holder's identity (Identified, Current)
  long long since = 0;       // when the lock was taken, seconds since 1970 (Identified, Current); 0 unknown
  LockFileIdentity lock_file;  // Current only

  // Its holder kept kernel locks on the file while it held it.
  bool kept_kernel_locks() const;
  // Its text names the holder's boot, process namespace and start.
  bool identified() const { return format == HolderFormat::Identified || format == HolderFormat::Current; }
  // A taker of the flock version takes such a file in place (it never takes
  // one whose third line says "file").
  bool may_be_taken_in_place() const { return format < HolderFormat::FileHeld; }
};

// The text a holder writes: every earlier way reads it as a lock that the
// file alone holds, which it is.
std::string holder_text(const ProcessIdentity& holder, std::string_view token, long long since,
                        LockFileIdentity lock_file = {});
// A lock file's text, whatever wrote it; nothing in it is trusted beyond
// what is read here.
HolderRecord read_holder_text(std::string_view bytes);

// Whether anyone holds a kernel lock on a lock file, as far as can be told.
enum class KernelLock { Held, Free, CannotTell };

enum class Liveness { Alive, Dead, Unknown };

// Where this program stands towards a lock file it found: what it sees of
// the file, and what it can ask of the holder's process and boot.
struct Standpoint {
  KernelLock kernel = KernelLock::CannotTell;
  // The file's system is local to this computer: its kernel locks reach
  // every process that opens the file on this computer.
  bool local = false;
  // The file is seen here at the device and inode its holder wrote.
  bool same_lock_file = false;
  // The file was written less than two seconds ago (its maker may be about
  // to write its text).
  bool just_made = false;
  // The holder's process, asked on this computer: for an identified text
  // only in its own boot and process namespace, with the start it gives;
  // for an earlier one, by its number, where its host name is this
  // computer's.
  enum class Process { Running, Gone, CannotAsk } process = Process::CannotAsk;
  // An identified holder took the lock in the boot this computer runs in.
  bool same_boot = false;
  // This very process wrote the text and holds no lock with it (a release
  // that could not remove its file).
  bool left_by_this_process = false;
  // The user the lock file belongs to, as this computer sees it; -1 unknown.
  long long file_owner = -1;
  // An identified holder of this computer's machine identity took the lock
  // in a boot this computer has run in, before the one it runs in now,
  // while a user of this computer took locks in that boot (the record of
  // the user the lock file belongs to, or of this one, tells it): this
  // computer before a restart.
  bool boot_before_restart = false;
};

// What `record` and `where` tell (the table at the head of lock_file.h).
Liveness judge(const HolderRecord& record, const Standpoint& where);

// The part of a standpoint that asks this computer about the holder: its
// process, and its boot (`where.file_owner` given).
void ask_this_computer(const HolderRecord& record, Standpoint& where);

}  // namespace dorv
