#include "storage/folder_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <optional>
#include <random>

#include "storage/atomic_file.h"
#include "storage/bounded_read.h"
#include "storage/copy_or_original.h"
#include "storage/machine_identity.h"

namespace dorv {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kIdDigits = 32;
constexpr std::size_t kIdentityFileBytes = 4096;

std::string id_in(std::string_view text) {
  if (text.ends_with("\n")) text.remove_suffix(1);
  if (text.size() != kIdDigits || text.find_first_not_of("0123456789abcdef") != std::string_view::npos) return {};
  return std::string(text);
}

// A folder's record: its identifier and the inode it was made at (none where
// the file system makes inode numbers up).
struct Record {
  std::string id;
  std::optional<std::uint64_t> inode;
};

std::optional<Record> record_in(std::string_view text) {
  if (!text.ends_with("\n")) return std::nullopt;
  text.remove_suffix(1);
  const std::size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  Record r{id_in(text.substr(0, blank)), std::nullopt};
  const std::string_view inode = text.substr(blank + 1);
  if (r.id.empty()) return std::nullopt;
  if (inode == "-") return r;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(inode.data(), inode.data() + inode.size(), value);
  if (inode.empty() || error != std::errc() || end != inode.data() + inode.size()) return std::nullopt;
  r.inode = value;
  return r;
}

std::string record_text(const std::string& id, std::optional<std::uint64_t> inode) {
  return id + " " + (inode ? std::to_string(*inode) : std::string("-")) + "\n";
}

// What the folder holds of its identity, and what of it is to be written.
struct Identity {
  std::string id;  // the folder's own; empty: none
  bool copied = false;  // it holds another folder's: replaced by a new one
  bool id_file_stands = false;  // ".dorv-folder.id" holds `id`
  bool record_stands = false;   // its record names `id` and this folder
  std::optional<std::uint64_t> inode;  // this folder's, where it tells something
};

Identity identity_of(const fs::path& folder) {
  Identity out;
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return out;
  out.inode = telling_inode(folder);
  const auto id_bytes = try_read_bytes(folder / kFolderIdFile, kIdentityFileBytes);
  const std::string id = id_bytes ? id_in(*id_bytes) : std::string();
  const auto record_bytes = try_read_bytes(folder / kFolderRecordFile, kIdentityFileBytes);
  const auto record = record_bytes ? record_in(*record_bytes) : std::nullopt;
  if (!record) {
    // An earlier version's identifier, or none.
    out.id = id;
    out.id_file_stands = !id.empty();
    return out;
  }
  if (inodes_differ(record->inode, out.inode)) {
    out.copied = true;
    return out;
  }
  out.id = id.empty() ? record->id : id;
  out.id_file_stands = !id.empty();
  // A record made where inode numbers tell nothing gets this folder's once
  // they do; read where they tell nothing, it stays as it is.
  out.record_stands = record->id == out.id && (!out.inode || record->inode == out.inode);
  return out;
}

// Puts a file of the folder's identity in place, written whole and flushed
// beside its name first (".dorv-folder.id.tmp123", which a recovery takes
// for a temporary left by a crash): linked to its name, so that of two made
// at once the first stays, or renamed over what stands there. Readable by
// every user of the folder, whatever the creator's umask. 0, EEXIST where
// another was linked first, or the errno of the failure.
int put_identity_file(const fs::path& folder, std::string_view name, std::string_view text, bool replace) {
  const fs::path file = folder / name;
  fs::path temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = folder / (std::string(name) + ".tmp" + std::to_string(std::random_device{}() % 1000000));
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) return errno;
  }
  if (fd < 0) return EEXIST;
  int failure = ::fchmod(fd, 0644) == 0 && write_all(fd, text) && ::fsync(fd) == 0 ? 0 : errno;
  if (::close(fd) != 0 && !failure) failure = errno;
  if (!failure) {
    if (replace) {
      if (::rename(temporary.c_str(), file.c_str()) != 0) failure = errno;
    } else if (::link(temporary.c_str(), file.c_str()) != 0) {
      failure = errno;
      // A file system without hard links: the caller's lock keeps the name.
      if (failure != EEXIST) failure = ::rename(temporary.c_str(), file.c_str()) == 0 ? 0 : errno;
    }
  }
  ::unlink(temporary.c_str());
  return failure;
}

// 32 hexadecimal digits drawn from the system's random source.
std::string fresh_id() {
  std::random_device source;
  std::string hex;
  for (int k = 0; k < 4; ++k) {
    std::uint32_t bits = source();
    for (int d = 0; d < 8; ++d, bits >>= 4) hex += "0123456789abcdef"[bits & 15];
  }
  return hex;
}

// The computer folder's identifier: the same for the same folder of the
// same machine, another for a copy of it (another inode) or on another
// machine. At random where either is unknown.
std::string computer_folder_id(const Identity& now) {
  const std::string machine = machine_identity();
  if (machine.empty() || !now.inode) return fresh_id();
  return digest_hex("VIRN-Dorv computer " + machine + " " + std::to_string(*now.inode)).substr(0, kIdDigits);
}

std::string settled_id(const fs::path& folder, std::string (*make)(const Identity&)) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const Identity now = identity_of(folder);
    std::string id = now.id;
    bool id_file = !now.id_file_stands, record = !now.record_stands;
    if (id.empty()) {
      id = make(now);
      id_file = record = true;
    }
    if (!id_file && !record) return id;
    // The identifier first, then its record: a record never names an
    // identifier that the folder does not hold, and a copy whose writing
    // was cut short is still told by its record.
    if (id_file) {
      const int err = put_identity_file(folder, kFolderIdFile, id + "\n", now.copied);
      if (err == EEXIST) continue;  // made by another meanwhile
      if (err) return {};
    }
    if (record && put_identity_file(folder, kFolderRecordFile, record_text(id, now.inode), true) != 0) return {};
    if (sync_folder(folder) != 0) return {};
    return existing_folder_id(folder);
  }
  return {};
}

}  // namespace

std::string existing_folder_id(const fs::path& folder) { return identity_of(folder).id; }

std::string folder_id(const fs::path& folder) {
  return settled_id(folder, [](const Identity&) { return fresh_id(); });
}

std::string computer_id(const fs::path& folder) { return settled_id(folder, &computer_folder_id); }

namespace {

bool identity_leftover(const std::string& name) {
  const bool identity = name.starts_with(std::string(kFolderIdFile) + ".tmp") ||
                        name.starts_with(std::string(kFolderRecordFile) + ".tmp");
  return identity && temporary_file_name(name);
}

}  // namespace

bool identity_leftovers_in(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (identity_leftover(it->path().filename().string())) return true;
  return false;
}

int remove_identity_leftovers(const fs::path& folder) {
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (identity_leftover(it->path().filename().string()) && ::unlink(it->path().c_str()) == 0) ++removed;
  return removed;
}

}  // namespace dorv
