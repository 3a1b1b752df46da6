// A folder copied whole into one that does not exist yet, all or none also
// across a crash: the copy is made in a hidden folder beside the new one
// (".dorv-copy-<name>.tmp") and renamed to its name once every file is in
// it and on the disk. A copy a crash cut short leaves only that hidden
// folder, which the next copy removes before it starts again: the new
// folder is never seen half filled.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "text/fileerror.h"

namespace dorv {

struct FolderCopy {
  bool made = false;                      // the new folder stands, filled
  std::vector<std::string> refused_names;  // names that are no plain file names, not copied
  std::vector<FileError> not_copied;       // files that could not be read (a link out, too large ...)
};

// Copies the regular files of `from` into the new folder `to`, but for the
// saves' own hidden files and those `leave_out` names. The caller holds the
// locks that cover both folders. Throws FileError when the new folder cannot
// be made, filled or flushed to the disk (a full disk, a failing one): `to`
// then still does not exist, unless the disk would not even take its rename
// back.
FolderCopy copy_folder_whole(const std::filesystem::path& from, const std::filesystem::path& to,
                             const std::function<bool(const std::string& name)>& leave_out = {});

}  // namespace dorv
