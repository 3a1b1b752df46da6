// The one rule of where, under which locks and when the saves and deletions
// of stored calculations that a crash cut short are finished or undone, over
// the places of one register that its caller hands in.
#pragma once
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "storage/save_recovery.h"

namespace dorv {

// The folders of one program folder's storage, as they are on the disk.
struct StoragePlaces {
  std::filesystem::path program_folder;  // the working files, the local catalog
  std::filesystem::path register_folder; // the catalog and the counter: the program folder or a shared one
  std::filesystem::path register_perform;  // the stored calculations of the register
  std::filesystem::path program_perform;   // the program folder's own stored calculations
  std::filesystem::path mirror;            // the all-users mirror; empty while it is off
  // The folder above the mirror: the computer's, which every program folder
  // of it shares; it holds the computer's identifier and the mirror's lock.
  // Empty while the mirror is off.
  std::filesystem::path computer_folder;
};

// The lock file in a folder that its lock covers.
inline constexpr std::string_view kLockFileName = "prr.lck";

// The moments the program recovers at.
enum class RecoveryMoment {
  Start,          // the start-up, before anything reads, copies or saves a file
  BeforeChange,   // a save or deletion of stored calculations is about to begin
  BeforeOpening,  // a calculation is about to open
};

// The locks that every save, deletion and recovery of stored calculations
// holds, in this order: the register folder's and, while the mirror is on
// and its computer folder exists, the mirror's.
std::vector<std::filesystem::path> storage_lock_files(const StoragePlaces& places);

// The folders saved into that a recovery at this moment takes in: the
// register's stored calculations, the program's own and the mirror; at the
// start also the program folder and the register folder, where the working
// files, the catalog and the counter are saved, before anything saves
// there (later a temporary file there may be a save under way).
std::vector<std::filesystem::path> recovery_folders(const StoragePlaces& places, RecoveryMoment when);

// Whether anything a recovery at this moment could work on was left, told
// from the names alone: a save's temporary or journal (a mark included) in
// the folders it looks in, or, but before opening, what a writing of the
// computer's identifier cut short left in its folder. Nothing is resolved.
bool anything_left(const StoragePlaces& places, RecoveryMoment when);
// Whether a recovery at this moment has work: at the start and before a
// change when something was left (a mark included, and what a writing of
// the computer's identifier left in its folder), which before a change,
// under the locks its caller holds, is told from the names alone; before
// opening when an unfinished save names one of `files`.
bool recovery_needed(const StoragePlaces& places, RecoveryMoment when, const std::vector<std::filesystem::path>& files);

// The recovery, by the caller who holds the locks of storage_lock_files.
// Returns the saves that cannot be finished and that name one of `files`
// (with no files, every one).
std::vector<StuckSave> recover_under_locks(const StoragePlaces& places, RecoveryMoment when,
                                           const std::vector<std::filesystem::path>& files,
                                           const std::function<void(std::string_view note)>& finish);

// An unfinished save names one of the files.
bool unfinished_save_of(const StoragePlaces& places, const std::vector<std::filesystem::path>& files);

}  // namespace dorv
