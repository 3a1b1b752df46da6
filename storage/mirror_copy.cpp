/*
 * Decides and performs the start's one-way copy between the perform folder and the mirror.
 * start_copy_way compares which of the two folders exist, and copy_at_start copies the whole
 * folder through copy_folder_whole. Only when copying from the mirror into perform does it pass a
 * filter that leaves out every file of a calculation the register deleted. A calculation counts as
 * deleted when its number and the digest of its stored input in the mirror are both in the deleted
 * set.
 */
#include "storage/mirror_copy.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <string>

#include "storage/bounded_read.h"
#include "storage/save_journal.h"

namespace dorv {
namespace fs = std::filesystem;

namespace {

bool folder_stands(const fs::path& folder) {
  std::error_code ec;
  return !folder.empty() && fs::is_directory(folder, ec);
}

// The calculation a stored file's name belongs to: the number its name
// begins with; none when it begins with no digit or with more than a whole
// number holds.
std::optional<long long> calculation_of(std::string_view name) {
  // "12in.prr" gives 12 and "x12" gives none; more digits than a long long holds makes from_chars
  // fail, which also gives none.
  std::size_t digits = 0;
  while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
  long long n = 0;
  if (digits == 0 || std::from_chars(name.data(), name.data() + digits, n).ec != std::errc()) return std::nullopt;
  return n;
}

}  // namespace

StartCopyWay start_copy_way(const StoragePlaces& places) {
  if (places.mirror.empty()) return StartCopyWay::None;
  const bool perform = folder_stands(places.program_perform), mirror = folder_stands(places.mirror);
  // Both folders present, or both missing, means nothing is copied.
  if (perform == mirror) return StartCopyWay::None;
  return perform ? StartCopyWay::PerformToMirror : StartCopyWay::MirrorToPerform;
}

StartCopy copy_at_start(const StoragePlaces& places, const DeletedCalculations& deleted, const StoredNames& names) {
  StartCopy copy;
  copy.way = start_copy_way(places);
  switch (copy.way) {
    case StartCopyWay::None: return copy;
    case StartCopyWay::PerformToMirror:
      copy.from = places.program_perform;
      copy.to = places.mirror;
      copy.files = copy_folder_whole(copy.from, copy.to);
      return copy;
    case StartCopyWay::MirrorToPerform: break;
  }
  copy.from = places.mirror;
  copy.to = places.program_folder / places.mirror.filename();
  // Each calculation's input is looked at once, for all its files.
  std::map<long long, bool> deleted_numbers;
  // Files whose names start with no number are always kept. A calculation is judged the first time
  // one of its files is seen, by reading its input file from the mirror; an unreadable input keeps
  // its files. For example, with deleted {(12, d)} and the input digest equal to d, both 12in.prr
  // and 12.kms are left out.
  const auto left_out = [&](const std::string& name) {
    const auto n = calculation_of(name);
    if (!n || deleted.empty()) return false;
    const auto [at, first] = deleted_numbers.try_emplace(*n, false);
    if (first) {
      const auto input = try_read_bytes(copy.from / (std::to_string(*n) + std::string(names.input_suffix)));
      at->second = input && deleted.contains({*n, digest_of(*input)});
    }
    return at->second;
  };
  copy.files = copy_folder_whole(copy.from, copy.to, left_out);
  // Only calculations actually judged deleted are reported, in ascending order because the map is
  // ordered.
  for (const auto& [n, gone] : deleted_numbers)
    if (gone) copy.deleted_left_out.push_back(n);
  return copy;
}

}  // namespace dorv
