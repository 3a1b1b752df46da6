#include "storage/folder_copy.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "storage/atomic_file.h"
#include "storage/bounded_read.h"
#include "storage/save_set.h"
#include "storage/shared_folder.h"
#include "text/filename.h"

namespace dorv {
namespace fs = std::filesystem;

namespace {

// The name, or nothing where it is taken already (renamed over nothing).
int rename_to_new(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: the caller's locks keep the name free.
  std::error_code ec;
  if (fs::exists(fs::symlink_status(to, ec))) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void step_done() {
  if (SaveSet::after_step) SaveSet::after_step();
}

}  // namespace

FolderCopy copy_folder_whole(const fs::path& from, const fs::path& to,
                             const std::function<bool(const std::string& name)>& leave_out) {
  FolderCopy copy;
  const fs::path parent = to.parent_path();
  const fs::path building = parent / (std::string(kSaveFilePrefix) + "copy-" + to.filename().string() + ".tmp");
  std::error_code ec;
  fs::remove_all(building, ec);  // a copy a crash cut short
  // Whoever may use the folder it goes into may use it, whatever the
  // maker's umask: a start of another user removes it when a crash left it.
  if (const int err = make_shared_folder(building)) throw FileError(building, FileError::Step::CreateFolder, err);

  std::vector<std::string> names;
  for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ec2;
    if (!it->is_regular_file(ec2) && !it->is_symlink(ec2)) continue;
    const std::string name = it->path().filename().string();
    if (name.starts_with(kSaveFilePrefix)) continue;
    if (!plain_file_name(name)) {
      copy.refused_names.push_back(name);
      continue;
    }
    if (leave_out && leave_out(name)) continue;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  std::sort(copy.refused_names.begin(), copy.refused_names.end());
  try {
    for (const auto& name : names) {
      std::string bytes;
      try {
        bytes = read_bytes(from / name);
      } catch (const FileError& e) {
        copy.not_copied.push_back(e);
        continue;
      }
      write_bytes_atomic(building / name, bytes);
      step_done();
    }
    if (const int err = sync_folder(building)) throw FileError(building, FileError::Step::Write, err);
    if (const int err = rename_to_new(building, to)) throw FileError(to, FileError::Step::Rename, err);
  } catch (...) {
    fs::remove_all(building, ec);
    throw;
  }
  // A rename that may not outlive a power cut is no copy made: it is taken
  // back, and the next start copies again.
  if (const int err = sync_folder(parent)) {
    if (::rename(to.c_str(), building.c_str()) == 0) fs::remove_all(building, ec);
    throw FileError(to, FileError::Step::Write, err);
  }
  copy.made = true;
  step_done();
  return copy;
}

}  // namespace dorv
