#include "storage/save_recovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "storage/atomic_file.h"
#include "storage/folder_identity.h"

namespace dorv {
namespace fs = std::filesystem;

namespace recovery {

namespace {

bool exists_here(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// Gone for sure, not merely out of sight (a folder this user may not read).
bool gone(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

// 0 where this user may list the folder standing there and enter it, else
// why not.
int looking_refused(const fs::path& folder) {
  return ::faccessat(AT_FDCWD, folder.c_str(), R_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// Why a folder that a journal names is not found: ENOENT where it is not
// there (nothing stands at its path, or another folder does), else why this
// user cannot look (it, or a folder on its way, may not be read), and then
// it may well be there.
int why_not_found(const fs::path& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return errno == ENOTDIR ? ENOENT : errno;
  const int refused = S_ISDIR(st.st_mode) ? looking_refused(folder) : 0;
  return refused ? refused : ENOENT;
}

// The plain files, and whatever stands at a journal's name: a folder or a
// named pipe there is a journal damaged, to be told, not passed over.
std::vector<std::string> file_names(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ec2;
    std::string name = it->path().filename().string();
    if (it->is_regular_file(ec2) || journal_file_name(name)) names.push_back(std::move(name));
  }
  return names;
}

fs::path on_disk(const fs::path& folder) {
  std::error_code ec;
  const fs::path canonical = fs::weakly_canonical(folder, ec);
  return ec ? folder : canonical;
}

const RecoveredFolder* recovered(const fs::path& folder, const std::vector<RecoveredFolder>& folders) {
  const fs::path key = on_disk(folder);
  for (const auto& f : folders)
    if (f.path == key) return &f;
  return nullptr;
}

}  // namespace

namespace {

// Step 1, with the folders' identifiers or, for a look at the names alone,
// without them.
std::vector<RecoveredFolder> listed_folders(const std::vector<fs::path>& folders, bool with_ids) {
  std::vector<RecoveredFolder> out;
  for (const auto& f : folders) {
    std::error_code ec;
    if (f.empty() || !fs::is_directory(f, ec)) continue;
    const fs::path key = on_disk(f);
    if (std::any_of(out.begin(), out.end(), [&](const RecoveredFolder& r) { return r.path == key; })) continue;
    out.push_back({key, with_ids ? existing_folder_id(key) : std::string(), file_names(key)});
  }
  return out;
}

}  // namespace

std::vector<RecoveredFolder> list_folders(const std::vector<fs::path>& folders) {
  return listed_folders(folders, true);
}

std::vector<FoundJournal> find_journals(const std::vector<RecoveredFolder>& folders) {
  std::vector<FoundJournal> found;
  for (const auto& folder : folders)
    for (const auto& name : folder.names)
      if (journal_file_name(name)) {
        FoundJournal f = read_journal(folder.path, name);
        if (f.journal || f.unreadable || exists_here(f.path)) found.push_back(std::move(f));
      }
  return found;
}

std::optional<fs::path> locate(const FolderRef& ref, const std::vector<RecoveredFolder>& folders) {
  std::error_code ec;
  if (fs::is_directory(ref.path, ec) && (ref.id.empty() || existing_folder_id(ref.path) == ref.id))
    return ref.path;
  if (!ref.id.empty())
    for (const auto& f : folders)
      if (f.id == ref.id) return f.path;
  return std::nullopt;
}

namespace {

// The kind of the set's journal that the folder holds; nothing where it
// holds none, or one that cannot be read.
std::optional<Journal::Kind> kind_held(const fs::path& folder, const std::string& name) {
  if (!exists_here(folder / name)) return std::nullopt;
  const FoundJournal f = read_journal(folder, name);
  if (!f.journal) return std::nullopt;
  return f.journal->kind;
}

// The folder holds the set's deciding journal or its mark (a journal of
// that name that waits is another folder's share).
bool holds_deciding(const fs::path& folder, const std::string& name) {
  const auto kind = kind_held(folder, name);
  return kind == Journal::Kind::Deciding || kind == Journal::Kind::Mark;
}

// The folder holds the receipt of its share of the set.
bool holds_receipt(const fs::path& folder, const std::string& name) {
  return kind_held(folder, name) == Journal::Kind::Receipt;
}

// The folder holds a journal of the set that waits, or one that cannot be
// told from the share of a folder that waits.
bool holds_waiting(const fs::path& folder, const std::string& name) {
  if (gone(folder / name)) return false;
  const auto kind = kind_held(folder, name);
  return !kind || kind == Journal::Kind::Waiting;
}

}  // namespace

std::optional<fs::path> deciding_folder(const FoundJournal& waiting, const std::vector<RecoveredFolder>& folders) {
  const std::string name = waiting.path.filename().string();
  const FolderRef& ref = waiting.journal->deciding;
  const auto by_id = locate(ref, folders);
  if (by_id && exists_here(*by_id / name)) return by_id;
  std::error_code ec;
  if (fs::is_directory(ref.path, ec) && holds_deciding(ref.path, name)) return ref.path;
  for (const auto& f : folders)
    if (f.path != waiting.folder && holds_deciding(f.path, name)) return f.path;
  return by_id;
}

std::optional<bool> decided(const FoundJournal& waiting, const std::vector<RecoveredFolder>& folders) {
  const Journal& j = *waiting.journal;
  // A file put in place already: only after the set was decided.
  for (const auto& e : j.entries)
    if (!e.temporary.empty() && !exists_here(waiting.folder / e.temporary) && content_in_place(waiting.folder, e))
      return true;
  const auto folder = deciding_folder(waiting, folders);
  if (!folder) return std::nullopt;
  return exists_here(*folder / waiting.path.filename());
}

Computer computer_at(const fs::path& computer_folder) {
  if (computer_folder.empty()) return {};
  return {existing_folder_id(computer_folder), place_of(computer_folder)};
}

namespace {

// A folder at the waiter's path, or among those recovered, holds a journal
// of the set that waits.
bool waiting_journal_stands(const FoundJournal& deciding, const Waiter& w, const std::vector<RecoveredFolder>& folders) {
  const std::string name = deciding.path.filename().string();
  std::error_code ec;
  if (fs::is_directory(w.folder.path, ec) && holds_waiting(w.folder.path, name)) return true;
  for (const auto& f : folders)
    if (f.path != deciding.folder && holds_waiting(f.path, name)) return true;
  return false;
}

// Each file of the share holds what the set put there.
bool share_in_place(const fs::path& folder, const std::vector<ShareEntry>& entries) {
  for (const auto& e : entries)
    if (e.temporary.empty() ? !gone(folder / e.target) : !content_in_place(folder, e)) return false;
  return true;
}

enum class WaiterIs { Done, Waiting, Unproven };

// A waiter that a journal of an earlier version names by identifiers alone.
WaiterIs judged_by_identifiers(const FoundJournal& deciding, const Waiter& w,
                               const std::vector<RecoveredFolder>& folders, const Computer& here) {
  if (const auto folder = locate(w.folder, folders))
    return gone(*folder / deciding.path.filename()) ? WaiterIs::Done : WaiterIs::Waiting;
  // Not known by its identifier (lost, or made anew): a folder at its
  // path, or among those recovered, that holds a journal of the set is a
  // share that still waits.
  if (waiting_journal_stands(deciding, w, folders)) return WaiterIs::Waiting;
  // Found nowhere: gone from this computer; another computer's folder may
  // still wait, at a path this computer cannot see.
  return !here.id.empty() && w.computer == here.id ? WaiterIs::Done : WaiterIs::Waiting;
}

WaiterIs judged(const FoundJournal& deciding, const Waiter& w, const std::vector<RecoveredFolder>& folders,
                const Computer& here) {
  const std::string name = deciding.path.filename().string();
  const auto folder = locate(w.folder, folders);
  // The receipt of its share where it stands (found by its identifier, or
  // at its path): the share was finished there, whatever another program
  // folder stored there since and whatever its computer is called now (a
  // host name that changed across the crash). A copy made before the set
  // never held one.
  const fs::path at = folder ? *folder : w.folder.path;
  std::error_code ec;
  if (fs::is_directory(at, ec) && holds_receipt(at, name)) return WaiterIs::Done;
  if (!w.seen) return judged_by_identifiers(deciding, w, folders, here);
  if ((folder && !gone(*folder / name)) || waiting_journal_stands(deciding, w, folders)) return WaiterIs::Waiting;
  // This computer by its identifier (where neither knows one, by its place
  // alone), and by what a clone does not share.
  const bool computer_by_id = w.computer == here.id;
  const bool its_computer =
      computer_by_id && same_place({w.seen->computer_inode, w.seen->place.host, w.seen->place.machine}, here.place);
  // Done only where shown done: the folder that carries its identifier, at
  // its place, or else a folder at its path, holds its share in place. A
  // clone that nothing tells from the original holds the share as it was
  // before the set, or made its folder anew, or lost it; so does the
  // original whose folder was removed, until it is made again.
  if (its_computer && (folder ? same_place(w.seen->place, place_of(*folder)) : fs::is_directory(at, ec)) &&
      share_in_place(at, w.seen->entries))
    return WaiterIs::Done;
  // Another computer's folder seen through a share waits for that
  // computer's recovery; a folder of this computer, or of one that this
  // computer would pass for by its identifier, is not shown to be the
  // waiter, done.
  return computer_by_id && !here.id.empty() ? WaiterIs::Unproven : WaiterIs::Waiting;
}

}  // namespace

Waiters who_waits(const FoundJournal& deciding, const std::vector<RecoveredFolder>& folders, const Computer& here) {
  Waiters out;
  for (const auto& w : deciding.journal->waiters) {
    const WaiterIs is = judged(deciding, w, folders, here);
    out.wait = out.wait || is != WaiterIs::Done;
    if (is == WaiterIs::Unproven && !out.unproven) out.unproven = w.folder;
  }
  return out;
}

Waiters retire(const FoundJournal& deciding, const std::vector<RecoveredFolder>& folders, const Computer& here) {
  const Waiters waiters = who_waits(deciding, folders, here);
  if (!waiters.wait) {
    remove_journal(deciding.path);
    return waiters;
  }
  if (deciding.journal->kind == Journal::Kind::Mark) return waiters;
  Journal mark;
  mark.kind = Journal::Kind::Mark;
  mark.waiters = deciding.journal->waiters;
  write_bytes_atomic(deciding.path, journal_text(mark));
  return waiters;
}

}  // namespace recovery

namespace {

using recovery::decided;
using recovery::gone;
using recovery::locate;
using recovery::recovered;
using recovery::retire;

// What one recovery keeps track of.
struct Recovery {
  std::vector<RecoveredFolder> folders;
  recovery::Computer this_computer;
  std::function<void(std::string_view note)> finish;
  SaveRecovery result;
  std::vector<const FoundJournal*> kept;  // journals that stay, with the temporaries they name
  std::vector<FoundJournal> receipts;     // found, or written in place of a waiting journal

  void stuck(const FoundJournal& f, const FileError& e, std::optional<FolderRef> waits_for = std::nullopt) {
    StuckSave s{f.path, e, {}, std::move(waits_for), std::nullopt};
    if (f.journal)
      for (const auto& entry : f.journal->entries) s.files.push_back(f.folder / entry.target);
    result.stuck.push_back(std::move(s));
    kept.push_back(&f);
  }
  void drop(const FoundJournal& f) {
    if (remove_journal(f.path))
      ++result.dropped;
    else
      stuck(f, FileError(f.path, FileError::Step::Delete, errno));
  }
  // The folder's share of a decided set put in place; false (told as
  // stuck) when it cannot be.
  bool put(const FoundJournal& f) {
    try {
      put_share_in_place(f.folder, *f.journal);
      return true;
    } catch (const FileError& e) {
      stuck(f, e);
      return false;
    }
  }
  // A deciding journal kept as a mark for a share that this computer would
  // take for one of its own by identifiers alone: told, without a file that
  // waits, so that it holds up neither opening nor a change here.
  void tell_unproven(const FoundJournal& f, const recovery::Waiters& waiters) {
    if (!waiters.unproven) return;
    result.stuck.push_back({f.path, FileError(waiters.unproven->path, FileError::Step::Find, ENOENT), {}, std::nullopt,
                            waiters.unproven});
    kept.push_back(&f);
  }
  // A mark that cannot be written or removed stays; it stops nothing.
  // `told`: the mark is one of those found, told where it waits unproven.
  void retire_quietly(const FoundJournal& deciding, bool told) {
    try {
      const auto waiters = retire(deciding, folders, this_computer);
      if (told) tell_unproven(deciding, waiters);
    } catch (const FileError&) {
    }
  }

  // Step 3: a waiting share, while the deciding journals are still there
  // to be looked at.
  void settle_waiting(const FoundJournal& f) {
    const auto was_decided = decided(f, folders);
    if (!was_decided) {
      // I4: the deciding folder is found nowhere (moved out of reach, a
      // share not mounted, a register given up, a folder this user may not
      // read): the share waits, told.
      const fs::path& folder = f.journal->deciding.path;
      const int why = recovery::why_not_found(folder);
      stuck(f, FileError(folder, why == ENOENT ? FileError::Step::Find : FileError::Step::ReadFolder, why),
            f.journal->deciding);
      return;
    }
    if (!*was_decided) {
      drop(f);
      return;
    }
    if (!put(f)) return;
    // While the deciding journal (or its mark) stands, the receipt of the
    // share takes the waiting journal's place in one step: whatever is
    // stored here since, the retirement of the deciding journal finds this
    // folder done. Else the journal goes.
    const std::string name = f.path.filename().string();
    const auto deciding = recovery::deciding_folder(f, folders);
    if (deciding && !gone(*deciding / name)) {
      Journal receipt;
      receipt.kind = Journal::Kind::Receipt;
      receipt.deciding = f.journal->deciding;
      try {
        write_bytes_atomic(f.path, journal_text(receipt));
      } catch (const FileError& e) {
        stuck(f, e);
        return;
      }
      receipts.push_back({f.folder, f.path, std::move(receipt), std::nullopt});
    } else if (!remove_journal(f.path)) {
      stuck(f, FileError(f.path, FileError::Step::Delete, errno));
      return;
    }
    ++result.finished;
    // The deciding journal may be waiting for this folder alone. A journal
    // in a shared folder could have been written by anyone who writes there:
    // the deciding folder is changed only when it is one of those recovered.
    if (!deciding || !recovered(*deciding, folders)) return;
    const FoundJournal d = read_journal(*deciding, name);
    if (d.journal && d.journal->kind == Journal::Kind::Mark) retire_quietly(d, false);
  }

  // Step 4: a deciding share is completed, its note done again, and its
  // journal retired.
  void settle_deciding(const FoundJournal& f) {
    if (!put(f)) return;
    if (finish) {
      try {
        finish(f.journal->note);
      } catch (const FileError& e) {
        // I7: the set is finished only once its note is done.
        stuck(f, e);
        return;
      }
    }
    try {
      const auto waiters = retire(f, folders, this_computer);
      ++result.finished;
      tell_unproven(f, waiters);
    } catch (const FileError& e) {
      stuck(f, e);
    }
  }

  // Step 5: a receipt goes once no journal of the set stands in its deciding
  // folder, found by its identifier or the journal it holds, nor at the path
  // it names: nobody will look for it. One whose deciding folder is found
  // nowhere stays, naming no file; so does one that cannot be removed.
  void settle_receipt(const FoundJournal& f) {
    const fs::path name = f.path.filename();
    const fs::path& at = f.journal->deciding.path;
    const auto deciding = recovery::deciding_folder(f, folders);
    std::error_code ec;
    const bool folder_at_path = fs::is_directory(at, ec);
    if (!deciding && !folder_at_path) return;
    if ((deciding && !gone(*deciding / name)) || (folder_at_path && !gone(at / name))) return;
    remove_journal(f.path);
  }

  // Step 6: what no kept journal names is left by a save that will never
  // finish. A kept journal that cannot be read may name any of them: its
  // folder's temporaries all stay. A temporary that a finished journal
  // renamed since the listing is gone: its unlink fails and it is not
  // counted.
  void remove_orphan_temporaries() {
    for (const auto& folder : folders) {
      std::vector<std::string> needed;
      bool unknown = false;
      for (const FoundJournal* f : kept) {
        if (f->folder != folder.path) continue;
        unknown = unknown || !f->journal;
        if (f->journal)
          for (const auto& e : f->journal->entries) needed.push_back(e.temporary);
      }
      if (unknown) continue;
      for (const auto& name : folder.names)
        if (temporary_file_name(name) && std::find(needed.begin(), needed.end(), name) == needed.end() &&
            ::unlink((folder.path / name).c_str()) == 0)
          ++result.temporaries;
    }
  }
};

}  // namespace

SaveRecovery recover_saves(const std::vector<fs::path>& folders,
                           const std::function<void(std::string_view note)>& finish,
                           const fs::path& computer_folder) {
  Recovery r;
  r.folders = recovery::list_folders(folders);
  if (!computer_folder.empty()) {
    r.this_computer = recovery::computer_at(computer_folder);
    // The computer folder is no folder saved into, and no other recovery
    // looks there: the leftovers of its identifier's writing go here.
    r.result.temporaries += remove_identity_leftovers(computer_folder);
  }
  r.finish = finish;
  const std::vector<FoundJournal> found = recovery::find_journals(r.folders);
  for (const auto& f : found)
    if (f.journal && f.journal->kind == Journal::Kind::Waiting) r.settle_waiting(f);
  for (const auto& f : found) {
    // A journal damaged since it was written may name any file of its
    // folder, new already: it is told and kept, never taken for none.
    if (f.unreadable)
      r.stuck(f, *f.unreadable);
    else if (!f.journal)
      continue;  // gone since it was listed
    else if (f.journal->kind == Journal::Kind::Mark)
      r.retire_quietly(f, true);
    else if (f.journal->kind == Journal::Kind::Deciding)
      r.settle_deciding(f);
    else if (f.journal->kind == Journal::Kind::Receipt)
      r.receipts.push_back(f);
  }
  for (const auto& f : r.receipts) r.settle_receipt(f);
  r.remove_orphan_temporaries();
  return std::move(r.result);
}

bool unfinished_saves(const std::vector<fs::path>& folders) {
  for (const auto& folder : recovery::list_folders(folders))
    for (const auto& name : folder.names) {
      if (temporary_file_name(name)) return true;
      if (!journal_file_name(name)) continue;
      const FoundJournal f = read_journal(folder.path, name);
      if (!f.journal || (f.journal->kind != Journal::Kind::Mark && f.journal->kind != Journal::Kind::Receipt))
        return true;
    }
  return false;
}

bool save_files_left(const std::vector<fs::path>& folders) {
  // Names alone, each folder read once and no path made for a name: asked
  // before every change and every opening, in folders of thousands of
  // files, with nothing else to look at.
  for (std::size_t k = 0; k < folders.size(); ++k) {
    const fs::path& folder = folders[k];
    if (folder.empty() || std::find(folders.begin(), folders.begin() + k, folder) != folders.begin() + k) continue;
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) continue;
    bool left = false;
    while (const dirent* entry = ::readdir(listing)) {
      const std::string_view name = entry->d_name;
      if ((left = temporary_file_name(name) || journal_file_name(name))) break;
    }
    ::closedir(listing);
    if (left) return true;
  }
  return false;
}

std::vector<FileError> unreadable_folders(const std::vector<fs::path>& folders) {
  std::vector<FileError> out;
  for (const auto& folder : folders) {
    struct stat st {};
    if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    const int refused = recovery::looking_refused(folder);
    if (refused && std::none_of(out.begin(), out.end(), [&](const FileError& e) { return e.path() == folder; }))
      out.emplace_back(folder, FileError::Step::ReadFolder, refused);
  }
  return out;
}

std::vector<UnfinishedFile> unfinished_files(const std::vector<fs::path>& folders) {
  // Asked before every opening: the journals' own folders, by the names
  // alone, with no identifier to read.
  std::vector<UnfinishedFile> files;
  for (const auto& folder : recovery::listed_folders(folders, false))
    for (const auto& name : folder.names) {
      if (!journal_file_name(name)) continue;
      const FoundJournal f = read_journal(folder.path, name);
      if (f.journal)
        for (const auto& e : f.journal->entries) files.push_back({folder.path / e.target, f.path});
    }
  return files;
}

}  // namespace dorv
