#include "storage/link_rule.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>

namespace dorv {
namespace fs = std::filesystem;

int no_file_to_read(mode_t mode) {
  if (S_ISREG(mode)) return 0;
  if (S_ISDIR(mode)) return EISDIR;
  if (S_ISFIFO(mode)) return kIsPipe;
  if (S_ISSOCK(mode)) return kIsSocket;
  return kIsDevice;
}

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

namespace {

// The usual case, a plain file at the name, opened by the whole name: no
// link at its end is followed, and what was opened is looked at again.
// Anything else (a link, no file, a refusal, a change meanwhile) is left to
// the careful way, which tells it: -1.
int open_plain_file(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat opened {};
  if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) return fd;
  ::close(fd);
  return -1;
}

}  // namespace

int open_in_its_folder(const fs::path& path, FileError::Step step) {
  if (path.empty()) throw FileError(path, step, kNoFileName);
  if (const int fd = open_plain_file(path); fd >= 0) return fd;
  const fs::path folder = folder_of(path);
  // The folder is only passed through, never listed: like any program that
  // opens a file by its name, the reader needs the right to enter the
  // folder, not the right to read it.
  const int dir = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) throw FileError(path, FileError::Step::Find, 0);
    throw FileError(path, step, err);
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{dir};
  fs::path name = path.filename();
  // A name that ends in a folder ("/", "dir/", ".", ".."): no file of it.
  if (name.empty() || name == "." || name == "..") throw FileError(path, step, EISDIR);
  // The folder as it is on the disk, once a link asks for it.
  std::optional<fs::path> here;
  std::error_code here_ec;
  for (int hops = 0; hops < 40; ++hops) {
    // What the name is, looked at before it is opened: a pipe or a device
    // is never opened, for an open alone may wait for a writer or set a
    // device going.
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      const int err = errno;
      if (err == ENOENT) throw FileError(path, FileError::Step::Find, 0);
      throw FileError(path, step, err);
    }
    if (!S_ISLNK(st.st_mode)) {
      if (const int kind = no_file_to_read(st.st_mode)) throw FileError(path, step, kind);
      const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) {
        const int err = errno;
        if (err == ENOENT) throw FileError(path, FileError::Step::Find, 0);
        if (err == ELOOP) continue;  // a link put in its place meanwhile: looked at again
        throw FileError(path, step, err);
      }
      // What was opened, whatever was put in the name's place since the look.
      struct stat opened {};
      const int kind = ::fstat(fd, &opened) != 0 ? errno : no_file_to_read(opened.st_mode);
      if (kind == 0) return fd;
      ::close(fd);
      throw FileError(path, step, kind);
    }
    // A link: followed only to a file of this same folder, which is then
    // looked at by its name in this folder.
    char target[4096];
    const ssize_t n = ::readlinkat(dir, name.c_str(), target, sizeof target - 1);
    if (n < 0) {
      // Replaced meanwhile: looked at again.
      if (errno == EINVAL || errno == ENOENT) continue;
      throw FileError(path, step, errno);
    }
    const fs::path next(std::string(target, static_cast<std::size_t>(n)));
    const fs::path where = next.is_absolute() ? next : folder / next;
    if (!here) here = fs::weakly_canonical(folder, here_ec);
    std::error_code ec2;
    const fs::path there = fs::weakly_canonical(folder_of(where), ec2);
    if (here_ec || ec2 || *here != there) throw FileError(path, step, kLinkLeavesFolder);
    name = where.filename();
    // A link to its own folder leads to a folder; one that names a folder
    // above ("..") has left its folder.
    if (name.empty() || name == ".") throw FileError(path, step, EISDIR);
    if (name == "..") throw FileError(path, step, kLinkLeavesFolder);
  }
  throw FileError(path, step, ELOOP);
}

}  // namespace dorv
