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

// The rest of an open file, up to `limit` bytes; FileError with EFBIG past
// the bound.
FileBytes read_rest(InputFile& file, std::size_t limit) {
  // The size the file tells is checked before any memory is asked for it.
  if (file.size() > limit) file.refuse(EFBIG);
  // One read of that size and a byte more, which shows whether the file grew
  // meanwhile; the rest then follows, and a file that tells no size (a
  // system file) is read in blocks, up to the bound.
  const std::size_t most = limit < SIZE_MAX ? limit + 1 : limit;
  std::size_t room = file.size() > 0 ? static_cast<std::size_t>(file.size()) + 1 : std::min<std::size_t>(65536, most);
  FileBytes bytes;
  bytes.data = std::make_unique_for_overwrite<char[]>(room);
  for (;;) {
    if (bytes.size == room) {
      if (bytes.size > limit) file.refuse(EFBIG);
      const std::size_t larger = room > most / 2 ? most : room * 2;
      auto more = std::make_unique_for_overwrite<char[]>(larger);
      std::copy_n(bytes.data.get(), bytes.size, more.get());
      bytes.data = std::move(more);
      room = larger;
    }
    const std::size_t n = file.read(bytes.data.get() + bytes.size, room - bytes.size);
    if (n == 0) break;
    bytes.size += n;
  }
  if (bytes.size > limit) file.refuse(EFBIG);
  return bytes;
}

// The whole file, opened as the link rule lets it be, or nothing with err
// set: ENOENT when it does not exist.
std::optional<FileBytes> read_file(const fs::path& path, std::size_t limit, int& err) {
  try {
    InputFile file(path);
    return read_rest(file, limit);
  } catch (const FileError& e) {
    err = e.step() == FileError::Step::Find ? ENOENT : e.error_number();
    return std::nullopt;
  }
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

InputFile::InputFile(const fs::path& path) : path_(path), fd_(open_in_its_folder(path, FileError::Step::Read)) {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    const int err = errno;
    ::close(fd_);
    throw FileError(path, FileError::Step::Read, err);
  }
  size_ = st.st_size > 0 ? static_cast<std::uintmax_t>(st.st_size) : 0;
}

InputFile::~InputFile() { ::close(fd_); }

std::size_t InputFile::read(char* into, std::size_t room) {
  for (;;) {
    const ssize_t n = ::read(fd_, into, room);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) refuse(errno);
  }
}

void InputFile::refuse(int error_number) const { throw FileError(path_, FileError::Step::Read, error_number); }

FileHead read_file_head(const fs::path& path, std::size_t most) {
  InputFile file(path);
  FileHead head;
  head.bytes.data = std::make_unique_for_overwrite<char[]>(most);
  // Blocks until the head is full or the file has ended; a byte more then
  // shows whether the head is the whole file.
  for (;;) {
    const std::size_t n = file.read(head.bytes.data.get() + head.bytes.size, most - head.bytes.size);
    if (n == 0) {
      head.whole = true;
      return head;
    }
    head.bytes.size += n;
    if (head.bytes.size == most) break;
  }
  char more = 0;
  head.whole = file.read(&more, 1) == 0;
  return head;
}

std::optional<FileBytes> try_read_file(const fs::path& path, std::size_t limit) {
  int err = 0;
  return read_file(path, limit, err);
}

FileBytes read_file_bytes(const fs::path& path, std::size_t limit) {
  InputFile file(path);
  return read_rest(file, limit);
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
