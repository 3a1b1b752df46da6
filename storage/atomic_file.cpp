#include "storage/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <random>
#include <string>

#include "storage/bounded_read.h"
#include "storage/link_rule.h"

namespace dorv {
namespace fs = std::filesystem;

namespace {

fs::path folder_of(const fs::path& target) { return target.has_parent_path() ? target.parent_path() : fs::path("."); }

constexpr std::string_view kTemporaryMark = ".tmp";

std::string temporary_name_of(const fs::path& target, unsigned number) {
  return std::string(kSaveFilePrefix) + target.filename().string() + std::string(kTemporaryMark) +
         std::to_string(number % 1000000);
}

// Creates a new temporary file beside the target; its descriptor, or -1 with errno set.
int create_temporary(const fs::path& target, fs::path& temporary) {
  static std::mt19937 gen(std::random_device{}());
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = folder_of(target) / temporary_name_of(target, gen());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The temporary file of a new content, written, flushed and closed; its
// target is where the rename will put it. write puts the contents into the
// temporary file's descriptor and returns false with errno set when it
// could not.
void write_temporary_with(const fs::path& path, const std::function<bool(int fd)>& write, bool flush, fs::path& target,
                          fs::path& temporary) {
  // A link in the target's folder stays one, and the file it names is
  // replaced; a link out of the folder is refused.
  target = file_in_its_folder(path, FileError::Step::Write);
  // The target as it is, not as a link made meanwhile would lead: the
  // rename replaces the name, whatever it stands for then.
  struct stat old {};
  const bool found = ::lstat(target.c_str(), &old) == 0;
  if (found && S_ISDIR(old.st_mode)) throw FileError(path, FileError::Step::Write, EISDIR);
  const bool replacing = found && S_ISREG(old.st_mode);

  const int fd = create_temporary(target, temporary);
  if (fd < 0) throw FileError(path, FileError::Step::Write, errno);
  int failure = 0;
  // The saved file keeps the old one's permissions and owner, but never the
  // set-user and set-group bits: a file saved by one user never runs with
  // another's rights. Whatever a save leaves in a folder that several users
  // share (the file, a temporary or a journal a crash left) every one of
  // them may read, whatever its maker's umask, so that any one's start
  // finishes or undoes it; that needs no more than reading and the folder's
  // write right, and the file is writable as the umask allows.
  struct stat made {};
  if (!replacing && ::fstat(fd, &made) != 0) failure = errno;
  const mode_t mode = (replacing ? old.st_mode : made.st_mode) & 0777;
  if (!failure && ::fchmod(fd, mode | 0444) != 0) failure = errno;
  if (!failure && replacing && ::fchown(fd, old.st_uid, old.st_gid) != 0 && errno != EPERM) failure = errno;
  if (!failure) {
    try {
      if (!write(fd)) failure = errno;
    } catch (...) {
      ::close(fd);
      ::unlink(temporary.c_str());
      throw;
    }
  }
  if (!failure && flush && ::fsync(fd) != 0) failure = errno;
  if (::close(fd) != 0 && !failure) failure = errno;
  if (failure) {
    ::unlink(temporary.c_str());
    throw FileError(path, FileError::Step::Write, failure);
  }
}

// What writes the parts that produce gives into a file's descriptor.
std::function<bool(int fd)> writer_of_parts(const std::function<void(const ByteSink& put)>& produce) {
  return [&produce](int fd) {
    bool written = true;
    int error = 0;
    produce([&](std::string_view part) {
      if (written && !write_all(fd, part)) {
        written = false;
        error = errno;
      }
    });
    errno = error;
    return written;
  };
}

// The replacement itself; flush says whether the file and the folder are
// flushed to the disk on the way.
void replace_whole(const fs::path& path, const std::function<bool(int fd)>& write, bool flush) {
  fs::path target, temporary;
  write_temporary_with(path, write, flush, target, temporary);
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int failure = errno;
    ::unlink(temporary.c_str());
    throw FileError(path, FileError::Step::Replace, failure);
  }
  if (!flush) return;
  if (const int err = sync_folder(folder_of(target))) throw FileError(path, FileError::Step::Write, err);
}

}  // namespace

void write_bytes_atomic(const fs::path& path, std::string_view bytes) {
  replace_whole(path, [&](int fd) { return write_all(fd, bytes); }, true);
}

void replace_bytes(const fs::path& path, std::string_view bytes) {
  replace_whole(path, [&](int fd) { return write_all(fd, bytes); }, false);
}

void replace_bytes_in_parts(const fs::path& path, const std::function<void(const ByteSink& put)>& produce) {
  replace_whole(path, writer_of_parts(produce), false);
}

void copy_file_atomic(const fs::path& from, const fs::path& to) { write_bytes_atomic(to, read_bytes(from)); }

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool temporary_file_name(std::string_view name) {
  if (!name.starts_with(kSaveFilePrefix)) return false;
  name.remove_prefix(kSaveFilePrefix.size());
  const std::size_t at = name.rfind(kTemporaryMark);
  if (at == std::string_view::npos || at == 0 || at + kTemporaryMark.size() == name.size()) return false;
  return name.substr(at + kTemporaryMark.size()).find_first_not_of("0123456789") == std::string_view::npos;
}

void write_temporary(const fs::path& path, std::string_view bytes, fs::path& target, fs::path& temporary) {
  write_temporary_with(path, [&](int fd) { return write_all(fd, bytes); }, true, target, temporary);
}

void write_temporary_in_parts(const fs::path& path, const std::function<void(const ByteSink& put)>& produce,
                              fs::path& target, fs::path& temporary) {
  write_temporary_with(path, writer_of_parts(produce), true, target, temporary);
}

int sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int result = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
  ::close(fd);
  return result;
}

}  // namespace dorv
