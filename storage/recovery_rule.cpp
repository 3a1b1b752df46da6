#include "storage/recovery_rule.h"

#include <algorithm>

#include "storage/folder_identity.h"

namespace dorv {
namespace fs = std::filesystem;

namespace {

// One path however it is written: compared as paths, the file system unasked.
bool same_path(const fs::path& a, const fs::path& b) {
  std::error_code ec1, ec2;
  const fs::path ca = fs::weakly_canonical(a, ec1), cb = fs::weakly_canonical(b, ec2);
  return (ec1 ? a : ca) == (ec2 ? b : cb);
}

bool one_of(const fs::path& file, const std::vector<fs::path>& files) {
  return std::any_of(files.begin(), files.end(), [&](const fs::path& f) { return same_path(file, f); });
}

}  // namespace

std::vector<fs::path> storage_lock_files(const StoragePlaces& places) {
  std::vector<fs::path> files = {places.register_folder / kLockFileName};
  std::error_code ec;
  if (!places.mirror.empty() && !places.computer_folder.empty() && fs::is_directory(places.computer_folder, ec))
    files.push_back(places.computer_folder / kLockFileName);
  return files;
}

std::vector<fs::path> recovery_folders(const StoragePlaces& places, RecoveryMoment when) {
  std::vector<fs::path> folders = {places.register_perform, places.program_perform};
  if (!places.mirror.empty()) folders.push_back(places.mirror);
  if (when == RecoveryMoment::Start) {
    folders.push_back(places.program_folder);
    folders.push_back(places.register_folder);
  }
  return folders;
}

bool unfinished_save_of(const StoragePlaces& places, const std::vector<fs::path>& files) {
  const auto unfinished = unfinished_files(recovery_folders(places, RecoveryMoment::BeforeOpening));
  return std::any_of(unfinished.begin(), unfinished.end(),
                     [&](const UnfinishedFile& u) { return one_of(u.file, files); });
}

bool anything_left(const StoragePlaces& places, RecoveryMoment when) {
  // What a writing of the computer's identifier cut short left in its
  // folder, which no folder saved into shows.
  if (when != RecoveryMoment::BeforeOpening && !places.mirror.empty() && !places.computer_folder.empty() &&
      identity_leftovers_in(places.computer_folder))
    return true;
  return save_files_left(recovery_folders(places, when));
}

bool recovery_needed(const StoragePlaces& places, RecoveryMoment when, const std::vector<fs::path>& files) {
  switch (when) {
    // A mark too: the waiting folder it is kept for may be this program's,
    // done since.
    case RecoveryMoment::Start: return anything_left(places, when);
    // Under the locks the change holds already: what is not there now comes
    // from no save but this one.
    case RecoveryMoment::BeforeChange: return anything_left(places, when);
    case RecoveryMoment::BeforeOpening: return unfinished_save_of(places, files);
  }
  return true;
}

std::vector<StuckSave> recover_under_locks(const StoragePlaces& places, RecoveryMoment when,
                                           const std::vector<fs::path>& files,
                                           const std::function<void(std::string_view note)>& finish) {
  std::vector<StuckSave> stuck =
      recover_saves(recovery_folders(places, when), finish, places.mirror.empty() ? fs::path() : places.computer_folder)
          .stuck;
  if (!files.empty())
    std::erase_if(stuck, [&](const StuckSave& s) {
      return std::none_of(s.files.begin(), s.files.end(), [&](const fs::path& f) { return one_of(f, files); });
    });
  return stuck;
}

}  // namespace dorv
