#include "storage/link_rule.h"

#include <cerrno>
#include <optional>
#include <system_error>

namespace dorv {
namespace fs = std::filesystem;

namespace {

fs::path folder_of(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); }

// The end of a chain of symbolic links (the path itself when it is none);
// nothing when the chain is too long to be anything but a loop.
std::optional<fs::path> end_of_links(const fs::path& path) {
  fs::path p = path;
  std::error_code ec;
  for (int hops = 0; hops < 40; ++hops) {
    if (!fs::is_symlink(fs::symlink_status(p, ec))) return p;
    const fs::path next = fs::read_symlink(p, ec);
    if (ec) return p;
    p = next.is_absolute() ? next : folder_of(p) / next;
  }
  return std::nullopt;
}

}  // namespace

fs::path file_in_its_folder(const fs::path& path, FileError::Step step) {
  const auto end = end_of_links(path);
  if (!end) throw FileError(path, step, ELOOP);
  if (*end == path) return path;
  // Compared as the folders are on the disk: "a/../perform" is "perform".
  std::error_code ec1, ec2;
  const fs::path here = fs::weakly_canonical(folder_of(path), ec1);
  const fs::path there = fs::weakly_canonical(folder_of(*end), ec2);
  if (ec1 || ec2 || here != there) throw FileError(path, step, kLinkLeavesFolder);
  return *end;
}

}  // namespace dorv
