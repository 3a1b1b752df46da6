#include "storage/link_rule.h"

#include <fcntl.h>
#include <unistd.h>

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

int open_in_its_folder(const fs::path& path, FileError::Step step) {
  const fs::path folder = folder_of(path);
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) throw FileError(path, FileError::Step::Find, 0);
    throw FileError(path, step, err);
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{dir};
  std::error_code ec;
  const fs::path here = fs::weakly_canonical(folder, ec);
  fs::path name = path.filename();
  for (int hops = 0; hops < 40; ++hops) {
    if (name.empty() || name == "." || name == "..") throw FileError(path, step, kLinkLeavesFolder);
    const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) return fd;
    const int err = errno;
    if (err == ENOENT) throw FileError(path, FileError::Step::Find, 0);
    if (err != ELOOP) throw FileError(path, step, err);
    // A link: followed only to a file of this same folder, which is then
    // opened by its name through this folder.
    char target[4096];
    const ssize_t n = ::readlinkat(dir, name.c_str(), target, sizeof target - 1);
    if (n < 0) {
      // Replaced meanwhile: looked at again.
      if (errno == EINVAL || errno == ENOENT) continue;
      throw FileError(path, step, errno);
    }
    const fs::path next(std::string(target, static_cast<std::size_t>(n)));
    const fs::path where = next.is_absolute() ? next : folder / next;
    std::error_code ec2;
    const fs::path there = fs::weakly_canonical(folder_of(where), ec2);
    if (ec || ec2 || here != there) throw FileError(path, step, kLinkLeavesFolder);
    name = where.filename();
  }
  throw FileError(path, step, ELOOP);
}

}  // namespace dorv
