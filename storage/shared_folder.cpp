#include "storage/shared_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

namespace dorv {
namespace fs = std::filesystem;

namespace {

fs::path parent_of(const fs::path& folder) {
  const fs::path parent = folder.lexically_normal().parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

// The bits a folder made in `parent` gets.
mode_t bits_in(const struct stat& parent) { return parent.st_mode & (S_ISGID | 0777); }

// This process's umask, read without changing it.
mode_t current_umask() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("Umask:")) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8) & 0777);
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

// The folder at its name, opened without following a link, where it is this
// user's own folder (the only one whose bits this user may set): its
// descriptor and what it is, else -1. A name that a link was put at
// meanwhile, in a folder other users may write, leads nowhere.
int open_own_folder(const fs::path& folder, struct stat& st) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) return fd;
  ::close(fd);
  return -1;
}

}  // namespace

int make_shared_folder(const fs::path& folder) {
  struct stat parent {};
  if (::stat(parent_of(folder).c_str(), &parent) != 0) return errno;
  if (::mkdir(folder.c_str(), 0777) != 0) return errno;
  struct stat made {};
  const int fd = open_own_folder(folder, made);
  if (fd >= 0) {
    (void)::fchmod(fd, bits_in(parent));
    ::close(fd);
  }
  return 0;
}

void widen_shared_folder(const fs::path& folder) {
  struct stat parent {}, st {};
  if (::stat(parent_of(folder).c_str(), &parent) != 0) return;
  const int fd = open_own_folder(folder, st);
  if (fd < 0) return;
  const mode_t by_umask = (0777 & ~current_umask()) | (parent.st_mode & S_ISGID);
  const mode_t bits = st.st_mode & 07777;
  if (bits == by_umask && (bits | bits_in(parent)) != bits) (void)::fchmod(fd, bits | bits_in(parent));
  ::close(fd);
}

}  // namespace dorv
