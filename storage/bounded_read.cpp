#include "storage/bounded_read.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "storage/link_rule.h"

namespace dorv {
namespace fs = std::filesystem;

namespace {

// The whole of an open file, up to `limit` bytes; 0 or the errno of the
// failure (EISDIR for a folder, EFBIG past the bound).
int read_whole(int fd, std::size_t limit, FileBytes& bytes) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  // The size the file tells is checked before any memory is asked for it.
  if (st.st_size > 0 && static_cast<std::uintmax_t>(st.st_size) > limit) return EFBIG;
  // One read of that size and a byte more, which shows whether the file grew
  // meanwhile; the rest then follows, and a file that tells no size (a
  // device) is read in blocks, up to the bound.
  const std::size_t most = limit < SIZE_MAX ? limit + 1 : limit;
  std::size_t room = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : std::min<std::size_t>(65536, most);
  bytes.data = std::make_unique_for_overwrite<char[]>(room);
  bytes.size = 0;
  for (;;) {
    if (bytes.size == room) {
      if (bytes.size > limit) return EFBIG;
      const std::size_t larger = room > most / 2 ? most : room * 2;
      auto more = std::make_unique_for_overwrite<char[]>(larger);
      std::copy_n(bytes.data.get(), bytes.size, more.get());
      bytes.data = std::move(more);
      room = larger;
    }
    const ssize_t n = ::read(fd, bytes.data.get() + bytes.size, room - bytes.size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    bytes.size += static_cast<std::size_t>(n);
  }
  return bytes.size > limit ? EFBIG : 0;
}

// The whole file, opened as the link rule lets it be, or nothing with err
// set: ENOENT when it does not exist.
std::optional<FileBytes> read_file(const fs::path& path, std::size_t limit, int& err) {
  int fd = -1;
  try {
    fd = open_in_its_folder(path, FileError::Step::Read);
  } catch (const FileError& e) {
    err = e.step() == FileError::Step::Find ? ENOENT : e.error_number();
    return std::nullopt;
  }
  FileBytes bytes;
  err = read_whole(fd, limit, bytes);
  ::close(fd);
  if (err) return std::nullopt;
  return bytes;
}

std::optional<std::string> read_text(const fs::path& path, std::size_t limit, int& err) {
  auto bytes = read_file(path, limit, err);
  if (!bytes) return std::nullopt;
  return std::string(bytes->view());
}

[[noreturn]] void refuse(const fs::path& path, int err) {
  if (err == ENOENT) throw FileError(path, FileError::Step::Find, 0);
  throw FileError(path, FileError::Step::Read, err);
}

}  // namespace

std::optional<FileBytes> try_read_file(const fs::path& path, std::size_t limit) {
  int err = 0;
  return read_file(path, limit, err);
}

FileBytes read_file_bytes(const fs::path& path, std::size_t limit) {
  int err = 0;
  auto bytes = read_file(path, limit, err);
  if (!bytes) refuse(path, err);
  return std::move(*bytes);
}

std::size_t memory_a_program_can_hold() {
  std::uintmax_t bytes = SIZE_MAX;
  const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
  if (pages > 0 && page > 0) bytes = static_cast<std::uintmax_t>(pages) * static_cast<std::uintmax_t>(page);
  for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    struct rlimit limit {};
    if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
      bytes = std::min<std::uintmax_t>(bytes, limit.rlim_cur);
  }
  return static_cast<std::size_t>(std::min<std::uintmax_t>(bytes, SIZE_MAX));
}

std::optional<std::string> try_read_bytes(const fs::path& path, std::size_t limit) {
  int err = 0;
  return read_text(path, limit, err);
}

std::optional<std::string> read_bytes_if_exists(const fs::path& path, std::size_t limit) {
  int err = 0;
  auto data = read_text(path, limit, err);
  if (!data && err != ENOENT) refuse(path, err);
  return data;
}

std::string read_bytes(const fs::path& path, std::size_t limit) {
  int err = 0;
  auto data = read_text(path, limit, err);
  if (!data) refuse(path, err);
  return std::move(*data);
}

}  // namespace dorv
