#include "storage/saves_of_files.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "storage/atomic_file.h"
#include "storage/save_journal.h"
#include "storage/save_recovery.h"

namespace dorv {
namespace fs = std::filesystem;

namespace {

// The file a temporary's name was made for (".dorv-rezult.ko2.tmp123" ->
// "rezult.ko2"), or nothing for a name that is no temporary's.
std::optional<std::string> target_of_temporary(const std::string& name) {
  if (!temporary_file_name(name)) return std::nullopt;
  return name.substr(kSaveFilePrefix.size(), name.rfind(".tmp") - kSaveFilePrefix.size());
}

bool names_one_of(const Journal& journal, const std::vector<std::string>& names) {
  return std::any_of(journal.entries.begin(), journal.entries.end(), [&](const Journal::Entry& e) {
    return std::find(names.begin(), names.end(), e.target) != names.end();
  });
}

// The error that keeps a journal of the files from being finished here,
// once it was tried; nothing when its set is finished and its journal gone.
std::optional<FileError> finish(const FoundJournal& found) {
  if (found.unreadable) return found.unreadable;
  if (!found.journal) return FileError(found.path, FileError::Step::Read, EIO);
  if (found.journal->kind != Journal::Kind::Deciding || !found.journal->waiters.empty())
    return FileError(found.path, FileError::Step::Replace, EBUSY);
  try {
    put_share_in_place(found.folder, *found.journal);
  } catch (const FileError& e) {
    return e;
  }
  if (!remove_journal(found.path)) return FileError(found.path, FileError::Step::Delete, errno);
  return std::nullopt;
}

}  // namespace

std::optional<CutSave> finish_cut_saves_of(const fs::path& folder, const std::vector<std::string>& names) {
  // Told from the names alone where nothing was left, as most of the time.
  if (!save_files_left({folder})) return std::nullopt;
  const auto listed = recovery::list_folders({folder});
  if (listed.empty()) return std::nullopt;
  std::optional<CutSave> stuck;
  std::vector<std::string> needed;  // the temporaries of the journals that stay
  bool unknown = false;             // a journal that stays names what it may
  for (const FoundJournal& found : recovery::find_journals(listed)) {
    if (found.journal && !names_one_of(*found.journal, names)) continue;
    const auto error = finish(found);
    if (!error) continue;
    if (!stuck) stuck = CutSave{found.path, *error};
    if (!found.journal)
      unknown = true;
    else
      for (const auto& e : found.journal->entries) needed.push_back(e.temporary);
  }
  if (unknown) return stuck;
  const RecoveredFolder& here = listed.front();
  for (const auto& name : here.names) {
    const auto target = target_of_temporary(name);
    if (!target || std::find(needed.begin(), needed.end(), name) != needed.end()) continue;
    std::error_code ec;
    const bool left = std::find(names.begin(), names.end(), *target) != names.end() ||
                      (journal_file_name(*target) && !fs::exists(fs::symlink_status(here.path / *target, ec)));
    if (left) ::unlink((here.path / name).c_str());
  }
  return stuck;
}

}  // namespace dorv
