#include "storage/folder_identity.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "storage/atomic_file.h"
#include "storage/bounded_read.h"
#include "text/strings.h"

namespace dorv {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kIdDigits = 32;

std::string id_in(std::string_view text) {
  if (text.ends_with("\n")) text.remove_suffix(1);
  if (text.size() != kIdDigits || text.find_first_not_of("0123456789abcdef") != std::string_view::npos) return {};
  return std::string(text);
}

}  // namespace

std::string existing_folder_id(const fs::path& folder) {
  const auto text = try_read_bytes(folder / kFolderIdFile, 4096);
  return text ? id_in(*text) : std::string();
}

std::string folder_id(const fs::path& folder) {
  if (std::string id = existing_folder_id(folder); !id.empty()) return id;
  // Written whole beside its name, then linked to it: no reader ever sees
  // half an identifier, and of two that make one at once the first stays.
  const std::string made = random_hex(kIdDigits);
  const fs::path file = folder / kFolderIdFile;
  // A temporary name as the saves' own: one a crash leaves is removed by
  // the next recovery.
  const fs::path temporary =
      folder / (std::string(kFolderIdFile) + ".tmp" + std::to_string(std::random_device{}() % 1000000));
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return {};
  const bool written = write_all(fd, made + "\n") && ::fsync(fd) == 0;
  if (::close(fd) != 0 || !written) {
    ::unlink(temporary.c_str());
    return {};
  }
  if (::link(temporary.c_str(), file.c_str()) != 0 && errno != EEXIST) ::rename(temporary.c_str(), file.c_str());
  ::unlink(temporary.c_str());
  sync_folder(folder);
  return existing_folder_id(folder);
}

}  // namespace dorv
