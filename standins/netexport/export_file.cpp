#include "standins/netexport/export_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "storage/atomic_file.h"
#include "text/codepage.h"
#include "text/fileerror.h"

namespace dorv::netexport {

namespace fs = std::filesystem;

namespace {

// What is gathered before it is written: many lines, a small part of a large
// export.
constexpr std::size_t kWriteBlock = std::size_t{1} << 16;

}  // namespace

ExportFile::ExportFile(fs::path target) : target_(std::move(target)) {
  // The save's own temporary name: hidden, and never the name of an export.
  const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
  std::mt19937 numbers(std::random_device{}());
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temporary_ = folder / (std::string(kSaveFilePrefix) + target_.filename().string() + ".tmp" +
                           std::to_string(numbers() % 1000000));
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) throw FileError(target_, FileError::Step::Write, errno);
  // An export written over an earlier one keeps that one's permissions.
  struct stat old {};
  if (::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd_, old.st_mode & 0777);
  pending_.reserve(kWriteBlock);
}

ExportFile::~ExportFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!in_place_) ::unlink(temporary_.c_str());
}

void ExportFile::put_line(std::wstring_view line) {
  pending_ += to_cp1251(line);
  pending_ += "\r\n";
  if (pending_.size() >= kWriteBlock) flush();
}

void ExportFile::flush() {
  if (!write_all(fd_, pending_)) throw FileError(target_, FileError::Step::Write, errno);
  pending_.clear();
}

void ExportFile::close() {
  flush();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throw FileError(target_, FileError::Step::Write, errno);
}

void ExportFile::put_in_place() {
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) throw FileError(target_, FileError::Step::Replace, errno);
  in_place_ = true;
}

}  // namespace dorv::netexport
