/*
 * Keeps the register's list of deleted calculations as lines of a decimal number and a hex input
 * digest. note_deleted and forget_deleted each read the whole list, change it and hand it to
 * write_list. write_list drops, for the program folder's own register with a mirror, entries the
 * mirror does not hold with that digest, then writes the file, or removes it when nothing remains.
 */
#include "register/deleted_calculations.h"

#include <sstream>

#include "platform/files.h"
#include "register/modul1.h"
#include "storage/line_file.h"
#include "storage/save_journal.h"
#include "text/codepage.h"

namespace dorv::reg {
namespace fs = std::filesystem;

namespace {

fs::path list_file(const StoragePlaces& places) { return places.register_folder / to_utf8(kDeletedCalculationsFile); }

std::string list_text(const DeletedCalculations& deleted) {
  std::ostringstream out;
  // Calculation 12 with digest 255 becomes "12 ff\r\n"; std::dec is restored so the next number is
  // decimal again.
  for (const auto& [n, digest] : deleted) out << n << ' ' << std::hex << digest << std::dec << "\r\n";
  return out.str();
}

// Whether the mirror holds calculation n with the input it had when it was
// deleted: the one way it could come back to the program folder's own
// register.
bool mirror_holds(const StoragePlaces& places, long long n, std::uint64_t input_digest) {
  const auto input =
      try_read_bytes(places.mirror / (std::to_string(n) + to_utf8(Modul1::kStoredInputSuffix)));
  // A missing input file counts as not held.
  return input && digest_of(*input) == input_digest;
}

void write_list(const StoragePlaces& places, DeletedCalculations deleted) {
  const bool own_register = places.register_folder == places.program_folder;
  if (own_register && !places.mirror.empty())
    std::erase_if(deleted, [&](const auto& d) { return !mirror_holds(places, d.first, d.second); });
  if (!deleted.empty()) {
    write_bytes_atomic(list_file(places), list_text(deleted));
    return;
  }
  // An empty list removes the file; one already missing is no error, since remove then returns
  // false with no ec.
  std::error_code ec;
  if (!fs::remove(list_file(places), ec) && ec) throw FileError(list_file(places), FileError::Step::Delete, ec.value());
}

}  // namespace

DeletedCalculations read_deleted(const StoragePlaces& places) {
  DeletedCalculations deleted;
  const auto bytes = try_read_bytes(list_file(places));
  if (!bytes) return deleted;
  std::istringstream in(*bytes);
  long long n = 0;
  // Reading stops at the first pair that does not parse; any later lines are ignored.
  std::uint64_t digest = 0;
  while (in >> n >> std::hex >> digest >> std::dec) deleted.insert({n, digest});
  return deleted;
}

void note_deleted(const StoragePlaces& places, long long n, std::uint64_t input_digest) {
  DeletedCalculations deleted = read_deleted(places);
  deleted.insert({n, input_digest});
  write_list(places, std::move(deleted));
}

void forget_deleted(const StoragePlaces& places, long long n) {
  DeletedCalculations deleted = read_deleted(places);
  // When n was not listed, the file is left untouched.
  if (std::erase_if(deleted, [n](const auto& d) { return d.first == n; }) == 0) return;
  write_list(places, std::move(deleted));
}

}  // namespace dorv::reg
