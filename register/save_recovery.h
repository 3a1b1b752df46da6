// The saves and deletions of stored calculations that a crash cut short, and
// the one rule of their recovery: in which folders, under which lock and
// when they are finished or undone.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "register/catalog.h"
#include "storage/save_set.h"

namespace dorv::reg {

// What the journal of a save or a deletion keeps for its recovery: the
// calculation's catalog record, which the recovery enters (or, after a
// deletion, takes out of the catalog) once the files are in place.
std::string record_note(const CatalogRecord& record);
std::string deletion_note(const CatalogRecord& record);

// The moments the program recovers at.
enum class RecoveryMoment {
  Start,          // the start-up, before anything reads, copies or saves a file
  BeforeChange,   // a save or deletion of stored calculations is about to begin
  BeforeOpening,  // a calculation is about to open
};

// Finishes the saves and deletions of stored calculations that a crash cut
// short, entering (or taking out) their catalog records, or undoes them,
// and removes the temporary files of saves that will never finish. The one
// rule of where, under which lock and when:
// - Only in the folders the program saves into, never in another: the
//   register's stored-calculation folder (RegisterPrefix + "perform"), the
//   program's own perform folder and the all-users mirror; at the start also
//   the program folder and the register folder, where the working files, the
//   catalog and the counter are saved, before anything saves there.
// - Under the StorageLock of the register and the mirror, which every save
//   and deletion holds (a caller that holds it already takes it again at
//   once).
// - At the start only when something was left; before a change always;
//   before opening only when an unfinished save names one of `files`.
// Returns the saves that cannot be finished and that name one of `files`
// (with no files, every one). Throws RegisterBusy when the user gave up
// waiting for the lock, and the FileError of a lock that cannot be taken.
std::vector<StuckSave> recover_cut_saves(RecoveryMoment when, const std::vector<std::wstring>& files = {});

// The start's recovery: what cannot be finished is told, and the start goes
// on; a register locked by another workstation is recovered before the next
// save, and a calculation it concerns is not opened until then.
void recover_saves_at_start();
// Calculation n is not whole: a save or deletion of its stored files that a
// crash cut short is not finished. It is finished first when it can be;
// else the sentence that says why not, for the user; nothing when the
// calculation is whole.
std::optional<std::wstring> finish_saves_of(long long n);

// The user's sentence for a save that cannot be finished: why, which
// journal stands in the way and what may be done.
std::wstring stuck_save_text(const StuckSave& stuck);

}  // namespace dorv::reg
