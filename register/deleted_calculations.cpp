#include "register/deleted_calculations.h"

#include <sstream>

#include "platform/files.h"
#include "storage/line_file.h"

namespace dorv::reg {

namespace {

std::string list_text(const DeletedCalculations& deleted) {
  std::ostringstream out;
  for (const auto& [n, digest] : deleted) out << n << ' ' << std::hex << digest << std::dec << "\r\n";
  return out.str();
}

}  // namespace

DeletedCalculations read_deleted(const std::wstring& register_prefix) {
  DeletedCalculations deleted;
  const auto bytes = try_read_bytes(sys::resolve(register_prefix + kDeletedCalculationsFile));
  if (!bytes) return deleted;
  std::istringstream in(*bytes);
  long long n = 0;
  std::uint64_t digest = 0;
  while (in >> n >> std::hex >> digest >> std::dec) deleted.insert({n, digest});
  return deleted;
}

void note_deleted(const std::wstring& register_prefix, long long n, std::uint64_t input_digest) {
  DeletedCalculations deleted = read_deleted(register_prefix);
  if (!deleted.insert({n, input_digest}).second) return;
  write_bytes_atomic(sys::resolve(register_prefix + kDeletedCalculationsFile), list_text(deleted));
}

}  // namespace dorv::reg
