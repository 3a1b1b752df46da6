// The register's locks, over the lock files of storage/lock_file.h: the
// register folder may be shared by several workstations (ined1), and the
// all-users mirror by every program folder of the computer. Every change of
// the catalog, the number counter and the choice of a new calculation's
// number holds the register folder's lock; every save, deletion and
// recovery of stored calculations holds the register's and the mirror's.
// A lock held by a live program is waited for up to RegisterLockWait (with the
// busy pointer, the windows kept drawn meanwhile), then the user is asked to
// try again or give up; one whose holder nobody can tell alive (another
// computer on a share whose locks do not reach it) is waited for as long, and
// the box offers to take it over. The box names which register is busy, the
// holder's computer and process and since when; no lock is held while it is
// open. Such a box may take over the lock of a workstation that still saves
// (its user judged it gone): a save looks before it is decided, and before it
// writes the catalog, whether its locks are still its own, and stops where they
// are not. The program folder's own lock, held for the whole run, keeps a
// second copy of the program out of the folder.
#pragma once
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "register/modul1.h"
#include "storage/lock_file.h"

namespace dorv::reg {

// The user gave up waiting for the lock; the box that said so has been
// shown. Also thrown, without a box, when a lock is busy while this program
// holds another one: the box comes once that one is released.
class RegisterBusy : public std::runtime_error {
 public:
  RegisterBusy() : std::runtime_error("the register folder is locked by another program") {}
};

// A lock this program held was taken over by another (another
// workstation's user judged it left behind): a change made under it stops
// where it stands. files() names the locks lost.
class LockTakenOver : public std::runtime_error {
 public:
  explicit LockTakenOver(std::vector<std::filesystem::path> files)
      : std::runtime_error("a lock this program held was taken over by another program"), files_(std::move(files)) {}
  const std::vector<std::filesystem::path>& files() const { return files_; }

 private:
  std::vector<std::filesystem::path> files_;
};

// How long a lock is waited for before the user is asked; another program
// holds it for the few moments of one save only.
inline std::chrono::milliseconds RegisterLockWait{10000};

// The lock file of the register folder, as the program names it.
inline constexpr const wchar_t* kLockFile = L"prr.lck";

// The program folder's lock `lock_file`, held for the whole run: another
// copy that holds it is told (with its computer and process) and this one
// ends; one whose holder cannot be known alive may be taken over by the
// user's word. Something else at the lock's name is told by name and the
// program ends; a lock file that cannot be made for want of room or rights
// is left to the write probe that follows, and nothing is held.
HeldLocks take_program_folder_lock(const std::wstring& lock_file);

// Removes the storage lock files (the register's and the mirror's) that a
// program which has ended left, so that a start with nothing to recover
// leaves none behind; a live holder's stays.
void clear_dead_storage_locks(const Modul1::RegisterState& state);

// The lock of the register folder `prefix` (empty: the program folder).
class RegisterLock {
 public:
  explicit RegisterLock(const std::wstring& prefix);
  static std::wstring file_name(const std::wstring& prefix) { return prefix + kLockFile; }

 private:
  HeldLocks held_;
};

// The lock of the all-users mirror of `state` alone (its file lies in the
// computer's folder above it): the start's copy between the mirror and
// perform. None when the mirror is off or that folder does not exist yet.
class MirrorLock {
 public:
  explicit MirrorLock(const Modul1::RegisterState& state);

 private:
  HeldLocks held_;
};

// What a save, a deletion or a recovery of stored calculations holds: the
// locks of storage_lock_files (storage/recovery_rule.h), the register
// folder's and, while the mirror is on, the mirror's, taken together in this
// order, all or none.
class StorageLock {
 public:
  explicit StorageLock(const Modul1::RegisterState& state);
  // Those of its locks that another program took over meanwhile.
  std::vector<std::filesystem::path> taken_over() const { return held_.taken_over(); }

 private:
  HeldLocks held_;
};

}  // namespace dorv::reg
