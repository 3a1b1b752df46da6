// The calculations deleted from a register, each by its number and the
// digest of its stored input file, kept in the register folder. A deletion
// made on one workstation never reaches another workstation's all-users
// mirror; the start's copy of a mirror into a missing perform folder brings
// none of them back.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <utility>

namespace dorv::reg {

inline constexpr const wchar_t* kDeletedCalculationsFile = L".dorv-deleted.lst";

using DeletedCalculations = std::set<std::pair<long long, std::uint64_t>>;

// The register's list; an unreadable one reads as empty (nothing is kept
// from coming back that could not be told).
DeletedCalculations read_deleted(const std::wstring& register_prefix);
// Calculation n, whose stored input had that digest, is deleted. Throws
// FileError when the list cannot be written.
void note_deleted(const std::wstring& register_prefix, long long n, std::uint64_t input_digest);

}  // namespace dorv::reg
