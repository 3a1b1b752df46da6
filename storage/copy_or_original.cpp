/*
 * Finds where a folder stands (its inode where the file system keeps one, this computer's host
 * name and machine identity) and compares two such places. Only a part known on both sides can
 * tell them apart.
 */
#include "storage/copy_or_original.h"

#include <sys/stat.h>
#include <unistd.h>

#include "storage/file_system_kind.h"
#include "storage/machine_identity.h"

namespace dorv {

std::optional<std::uint64_t> telling_inode(const std::filesystem::path& folder) {
  struct stat st {};
  // A missing path or one that is no folder has no inode to tell.
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  if (!file_system_of(folder).inode_numbers_hold) return std::nullopt;
  return st.st_ino;
}

std::string this_host() {
  char host[256] = {};
  // Reading one byte short keeps the buffer's last zero, so a cut-off name still ends.
  if (::gethostname(host, sizeof host - 1) != 0) return {};
  return host;
}

Place place_of(const std::filesystem::path& folder) { return {telling_inode(folder), this_host(), machine_identity()}; }

bool inodes_differ(std::optional<std::uint64_t> recorded, std::optional<std::uint64_t> now) {
  return recorded && now && *recorded != *now;
}

bool same_place(const Place& recorded, const Place& now) {
  // An empty host or machine on either side counts as unknown, not as different.
  const auto differ = [](const std::string& a, const std::string& b) { return !a.empty() && !b.empty() && a != b; };
  return !inodes_differ(recorded.inode, now.inode) && !differ(recorded.host, now.host) &&
         !differ(recorded.machine, now.machine);
}

}  // namespace dorv
