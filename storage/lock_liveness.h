// Who holds a lock, and whether that holder still lives: the identity of
// this process and computer as a holder writes it into its lock file, the
// texts that each version of the program wrote there read back, what a
// folder's file system does with kernel locks, and the judgment of a holder
// from all three. The rules themselves head storage/lock_file.h.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "storage/file_system_kind.h"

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

// The ways lock files have been written, earliest first.
enum class HolderFormat {
  Unreadable,  // empty, or not to be read by this user
  Earliest,    // "host pid": the file alone is the lock, no kernel lock
  KernelHeld,  // "host pid", token, "kernel": the way before this one; its holder kept flock on it
  FileHeld,    // "host pid", token, "file": that way where the kernel could not lock; no kernel lock
  Current,     // "host pid", token, "file" and the holder's identity: this way
};

// What a lock file says of its holder.
struct HolderText {
  HolderFormat format = HolderFormat::Unreadable;
  std::string who;    // its first line ("host pid")
  std::string host;   // the host name of that line
  long long pid = 0;  // the process of that line; 0 when it names none
  ProcessIdentity identity;  // the holder's identity (Current only)
  long long since = 0;       // when the lock was taken, seconds since 1970 (Current only); 0 unknown
};

// The text a holder writes: every earlier way reads it as a lock that the
// file alone holds, which it is.
std::string holder_text(const ProcessIdentity& holder, std::string_view token, long long since);
// A lock file's text, whatever wrote it; nothing in it is trusted beyond
// what is read here.
HolderText read_holder_text(std::string_view bytes);

// Whether anyone holds a kernel lock on a lock file, as far as can be told.
enum class KernelLock { Held, Free, CannotTell };

enum class Liveness { Alive, Dead, Unknown };

// The holder of a lock file that says `text`, whose kernel lock was found
// as `kernel` on a file system of `kind`. Alive means known to live: a
// kernel lock held, or its process running on this computer. Dead means
// known to be gone. Anything else is Unknown: a holder on another computer
// where the file system cannot tell, or a claim that cannot be checked.
Liveness judge_holder(const HolderText& text, KernelLock kernel, const FileSystemKind& kind);

}  // namespace dorv
