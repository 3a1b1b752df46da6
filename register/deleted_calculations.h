// The calculations deleted from a register, each by its number and the
// digest of its stored input file, kept in the register folder. A deletion
// made on one workstation never reaches another workstation's all-users
// mirror; the start's copy of a mirror into a missing perform folder brings
// none of them back (storage/mirror_copy.h).
//
// What keeps the list short: a calculation stored again under a deleted
// number is no longer deleted, and its save takes the number off the list;
// and where the register is the program folder's own, a deleted calculation
// that its mirror does not hold as it was deleted can come back from
// nowhere: it goes whenever the list is written. A shared register's list
// keeps a deleted number until it is stored again, for another
// workstation's mirror may still hold it.
#pragma once
#include <cstdint>

#include "storage/mirror_copy.h"
#include "storage/recovery_rule.h"

namespace dorv::reg {

inline constexpr const wchar_t* kDeletedCalculationsFile = L".dorv-deleted.lst";

// The register's list; an unreadable one reads as empty (nothing is kept
// from coming back that could not be told).
DeletedCalculations read_deleted(const StoragePlaces& places);
// Calculation n, whose stored input had that digest, is deleted. Throws
// FileError when the list cannot be written.
void note_deleted(const StoragePlaces& places, long long n, std::uint64_t input_digest);
// Calculation n is stored again: it is deleted no more. Throws FileError
// when the list holds it and cannot be written.
void forget_deleted(const StoragePlaces& places, long long n);

}  // namespace dorv::reg
