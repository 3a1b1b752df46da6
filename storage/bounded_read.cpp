#include "storage/bounded_read.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <iterator>

#include "storage/link_rule.h"

namespace dorv {
namespace fs = std::filesystem;

namespace {

// The whole file, or nothing with err set: ENOENT when it does not exist,
// EFBIG when it holds more than `limit` bytes.
std::optional<std::string> read_file(const fs::path& path, std::size_t limit, int& err) {
  err = 0;
  try {
    file_in_its_folder(path, FileError::Step::Read);
  } catch (const FileError& e) {
    err = e.error_number();
    return std::nullopt;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    err = errno;
    return std::nullopt;
  }
  // One read of the size the file has; should it grow meanwhile, the rest
  // follows, and a file that tells no size (a device) is read in blocks, up
  // to the bound.
  std::string data;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) err = EISDIR;
  if (!err && st.st_size > 0 && static_cast<std::uintmax_t>(st.st_size) > limit) err = EFBIG;
  std::size_t have = 0;
  if (!err) data.resize(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : std::min<std::size_t>(65536, limit + 1));
  while (!err) {
    if (have == data.size()) {
      if (have > limit) {
        err = EFBIG;
        break;
      }
      data.resize(std::min(data.size() * 2, limit + 1));
    }
    const ssize_t n = ::read(fd, data.data() + have, data.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    if (n <= 0) break;
    have += static_cast<std::size_t>(n);
  }
  if (!err && have > limit) err = EFBIG;
  data.resize(err ? 0 : have);
  ::close(fd);
  if (err) return std::nullopt;
  return data;
}

}  // namespace

std::optional<FileBytes> try_read_file(const fs::path& path, std::size_t limit) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  try {
    file_in_its_folder(path, FileError::Step::Read);
  } catch (const FileError&) {
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  const std::streamoff size = in.tellg();
  if (size < 0 || static_cast<std::uintmax_t>(size) > limit || !in.seekg(0)) return std::nullopt;
  FileBytes bytes;
  bytes.data = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(size));
  in.read(bytes.data.get(), size);
  bytes.size = static_cast<std::size_t>(in.gcount());
  if (in.bad()) return std::nullopt;
  if (in) {
    // The file grew since its size was taken: the rest too, within the bound.
    const std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad() || bytes.size + rest.size() > limit) return std::nullopt;
    if (!rest.empty()) {
      auto whole = std::make_unique_for_overwrite<char[]>(bytes.size + rest.size());
      std::copy(bytes.data.get(), bytes.data.get() + bytes.size, whole.get());
      std::copy(rest.begin(), rest.end(), whole.get() + bytes.size);
      bytes.data = std::move(whole);
      bytes.size += rest.size();
    }
  }
  return bytes;
}

FileBytes read_file_bytes(const fs::path& path, std::size_t limit) {
  file_in_its_folder(path, FileError::Step::Read);
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT) throw FileError(path, FileError::Step::Find, 0);
    throw FileError(path, FileError::Step::Read, err);
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  auto refuse = [&](int err) { return FileError(path, FileError::Step::Read, err); };
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw refuse(errno);
  if (S_ISDIR(st.st_mode)) throw refuse(EISDIR);
  // The size the file tells is checked before any memory is asked for it.
  if (st.st_size > 0 && static_cast<std::uintmax_t>(st.st_size) > limit) throw refuse(EFBIG);
  // One read of that size and a byte more, which shows whether the file grew
  // meanwhile; the rest then follows, and a file that tells no size (a
  // device) is read in blocks, up to the bound.
  const std::size_t most = limit < SIZE_MAX ? limit + 1 : limit;
  std::size_t room = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : std::min<std::size_t>(65536, most);
  FileBytes bytes;
  bytes.data = std::make_unique_for_overwrite<char[]>(room);
  for (;;) {
    if (bytes.size == room) {
      if (bytes.size > limit) throw refuse(EFBIG);
      const std::size_t larger = room > most / 2 ? most : room * 2;
      auto more = std::make_unique_for_overwrite<char[]>(larger);
      std::copy_n(bytes.data.get(), bytes.size, more.get());
      bytes.data = std::move(more);
      room = larger;
    }
    const ssize_t n = ::read(fd, bytes.data.get() + bytes.size, room - bytes.size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw refuse(errno);
    if (n == 0) break;
    bytes.size += static_cast<std::size_t>(n);
  }
  if (bytes.size > limit) throw refuse(EFBIG);
  return bytes;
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
  return read_file(path, limit, err);
}

std::optional<std::string> read_bytes_if_exists(const fs::path& path, std::size_t limit) {
  int err = 0;
  auto data = read_file(path, limit, err);
  if (!data && err != ENOENT) throw FileError(path, FileError::Step::Read, err);
  return data;
}

std::string read_bytes(const fs::path& path, std::size_t limit) {
  int err = 0;
  auto data = read_file(path, limit, err);
  if (!data) throw FileError(path, err == ENOENT ? FileError::Step::Find : FileError::Step::Read, err == ENOENT ? 0 : err);
  return *data;
}

}  // namespace dorv
