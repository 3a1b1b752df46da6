// The register's part in finishing the saves and deletions of stored
// calculations that a crash cut short: the catalog record a journal keeps
// for its recovery, the recovery at the start, before a change and before
// opening, under the register's storage lock (the rule of which folders is
// storage/recovery_rule.h), and what the user is told.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "register/catalog.h"
#include "register/modul1.h"
#include "storage/recovery_rule.h"

namespace dorv::reg {

// What the journal of a save or a deletion keeps for its recovery: the
// calculation's catalog record, which the recovery enters (or, after a
// deletion, takes out of the catalog) once the files are in place.
std::string record_note(const CatalogRecord& record);
// A deletion's note also keeps the digest of the deleted input file, which
// the register's list of deleted calculations takes.
std::string deletion_note(const CatalogRecord& record, std::optional<std::uint64_t> input_digest);

// Finishes or undoes what a crash cut short in the storage of `state`, at
// the moment the rule says, under the ChangeLocks (a mirror whose lock
// cannot be had is left alone), entering (or taking out) the catalog
// records of the sets completed. Returns the saves that cannot be finished
// and that name one of `files` (with no files, every one). Throws
// RegisterBusy when the user gave up waiting for the lock, and the
// FileError of the register's lock that cannot be taken.
std::vector<StuckSave> recover_cut_saves(Modul1::RegisterState& state, RecoveryMoment when,
                                         const std::vector<std::wstring>& files = {});

// The start's recovery: what cannot be finished is told, and the start goes
// on; a register locked by another program is recovered before the next
// save, and a calculation it concerns is not opened until then.
void recover_saves_at_start(Modul1::RegisterState& state);
// Calculation n is not whole in the register: a save or deletion of the
// stored files that opening it reads was cut short and is not finished. It
// is finished first when it can be; else the sentence that says why not,
// for the user; nothing when the calculation is whole.
std::optional<std::wstring> finish_saves_of(Modul1::RegisterState& state, long long n);

// The user's sentence for a save that cannot be finished: why, which
// journal stands in the way and what may be done.
std::wstring stuck_save_text(const StuckSave& stuck);

}  // namespace dorv::reg
