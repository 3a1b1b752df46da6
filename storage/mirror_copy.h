// The start's copy between the all-users mirror and the program folder's
// perform folder, over the places a register hands in: the one of the two
// that is missing is made whole from the other, all or none also across a
// crash (storage/folder_copy.h); when both stand, or neither, nothing is
// copied. A copy into a missing perform folder leaves out the calculations
// that the register deleted: the mirror holds what this computer stored in
// every register it used, and a calculation deleted from the register on
// another workstation is still there.
#pragma once
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "storage/folder_copy.h"
#include "storage/recovery_rule.h"

namespace dorv {

enum class StartCopyWay {
  None,             // both folders stand, or neither, or the mirror is off
  PerformToMirror,  // the mirror is made from perform
  MirrorToPerform,  // perform is made from the mirror
};

// Which way the start copies, the folders as they stand now.
StartCopyWay start_copy_way(const StoragePlaces& places);

// The calculations a register deleted, each by its number and the digest of
// the stored input file it had.
using DeletedCalculations = std::set<std::pair<long long, std::uint64_t>>;

// How a register names the stored files of calculation N: each begins with
// N's digits and goes on with no digit ("12in.prr", "12.kms"), and N's input
// file is N followed by `input_suffix`.
struct StoredNames {
  std::string_view input_suffix;
};
struct StartCopy {
  StartCopyWay way = StartCopyWay::None;
  std::filesystem::path from, to;
  FolderCopy files;  // names refused, files that could not be read
  // The deleted calculations whose files the mirror holds with the input
  // they had when they were deleted, left out, by number.
  std::vector<long long> deleted_left_out;
};

// The copy, made the way start_copy_way says once the caller holds the
// mirror's lock (the computer folder above the mirror, where that lock
// lies, must stand). perform is made spelled as the mirror spells its own
// folder; names match regardless of case. Throws FileError when the new
// folder cannot be made or filled: it then still does not exist.
StartCopy copy_at_start(const StoragePlaces& places, const DeletedCalculations& deleted, const StoredNames& names);

}  // namespace dorv
