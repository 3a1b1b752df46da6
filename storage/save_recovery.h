// The recovery of saves a crash cut short (storage/save_set.h states the
// protocol and its invariants): what was decided is finished, what was not
// is dropped, the temporaries nobody needs are removed.
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/copy_or_original.h"
#include "storage/save_journal.h"
#include "text/fileerror.h"

namespace dorv {

// A save that a crash cut short and that cannot be finished now: its
// journal, why (the file error of the step that failed: a temporary lost, a
// target that cannot be replaced, a journal that cannot be read or was
// damaged since it was written), the files
// of its folder that it would put in place, and, for a share whose deciding
// folder is found nowhere, that folder. The journal stays for the next
// time; nothing else waits for it.
struct StuckSave {
  std::filesystem::path journal;
  FileError error;
  std::vector<std::filesystem::path> files;
  std::optional<FolderRef> waits_for;
  // A share of a set whose files here are in place, in a folder that this
  // computer would pass for by its identifiers alone but that is not shown
  // to be it, done (a copy of it, the folder it was copied from, or either
  // made anew or removed): the deciding journal stays as a mark for that
  // folder's own computer, and names no file that waits.
  std::optional<FolderRef> share_elsewhere;
};
// What recover_saves found and did.
struct SaveRecovery {
  int finished = 0;     // shares (in one folder each) completed
  int dropped = 0;      // shares whose set was never decided
  int temporaries = 0;  // temporaries of unfinished saves removed
  std::vector<StuckSave> stuck;
};

// The folders a recovery takes in: each with its identifier (empty when it
// holds none of its own: none at all, or a copy's) and the names of its
// files when it was listed (with whatever stands at a journal's name).
struct RecoveredFolder {
  std::filesystem::path path;
  std::string id;
  std::vector<std::string> names;
};

// Finishes the sets a crash cut short in `folders` after their deciding
// journal was written, drops the others, and removes every temporary of an
// unfinished save that no set still needs. `finish` gets the note of every
// deciding journal whose set was completed. The caller holds the locks that
// cover these folders. `computer_folder` holds this computer's identifier
// (empty: none known); what a writing of that identifier cut short left
// there is removed. Nothing else outside `folders` is changed: a folder a
// journal names elsewhere is only looked at.
SaveRecovery recover_saves(const std::vector<std::filesystem::path>& folders,
                           const std::function<void(std::string_view note)>& finish = {},
                           const std::filesystem::path& computer_folder = {});
// A journal of an unfinished save or a temporary of one lies in one of the
// folders: recover_saves has work to do. A mark or a receipt is no such
// thing.
bool unfinished_saves(const std::vector<std::filesystem::path>& folders);
// A journal (a mark or a receipt included: a recovery may find that nobody
// waits for it any more) or a temporary lies in one of the folders; told
// from the names alone.
bool save_files_left(const std::vector<std::filesystem::path>& folders);
// The files that the unfinished saves in `folders` would put in place, each
// with the journal that names it.
struct UnfinishedFile {
  std::filesystem::path file, journal;
};
std::vector<UnfinishedFile> unfinished_files(const std::vector<std::filesystem::path>& folders);
// The folders that stand but that this user may not list or enter (a folder
// another user made for themselves alone): what a crash left there can be
// neither found nor finished by this user. Each told as it could not be read.
std::vector<FileError> unreadable_folders(const std::vector<std::filesystem::path>& folders);

// ---- the recovery's steps, each on its own
namespace recovery {

// Step 1: the folders that exist, each once, as they are on the disk.
std::vector<RecoveredFolder> list_folders(const std::vector<std::filesystem::path>& folders);
// Step 2: the journals in them.
std::vector<FoundJournal> find_journals(const std::vector<RecoveredFolder>& folders);
// A folder a journal names: at its path when the folder there holds its
// identifier (or when the journal names none), else the recovered folder
// that holds it; nothing when it is found nowhere. A copy told by its inode
// holds no identifier of its own (storage/folder_identity.h): never found
// for the folder it was copied from. One that nothing tells so (a disk
// image's clone) is found: who_waits checks its place and its share.
std::optional<std::filesystem::path> locate(const FolderRef& ref, const std::vector<RecoveredFolder>& folders);
// The folder of a waiting journal's deciding journal: the deciding folder
// found by its identifier when it holds the deciding journal (or its mark),
// else a folder at the path the journal names or among those recovered that
// holds it, whatever its identifier says (one that lost its identifier, or
// was moved as a copy: the set was decided all the same); else the deciding
// folder found by its identifier, or nothing.
std::optional<std::filesystem::path> deciding_folder(const FoundJournal& waiting,
                                                     const std::vector<RecoveredFolder>& folders);
// Whether a waiting journal's set was decided: its deciding journal (or
// mark) stands in its deciding folder, or one of its own files is in place.
// Nothing when that cannot be told: the deciding folder is found nowhere and
// none of its files is in place.
std::optional<bool> decided(const FoundJournal& waiting, const std::vector<RecoveredFolder>& folders);
// This computer as a waiter names it: its identifier (empty: none known)
// and where its folder stands.
struct Computer {
  std::string id;
  Place place;
};
Computer computer_at(const std::filesystem::path& computer_folder);
// What the folders that wait for a deciding journal say of it (I3).
struct Waiters {
  bool wait = false;  // one still waits, or is not shown done
  // One that a folder here, or this computer, would pass for by its
  // identifiers alone, and that is not shown to be it and done.
  std::optional<FolderRef> unproven;
};
// A waiter is done when its folder (found by its identifier, or at its
// path) holds the receipt of its share, whatever its files and its
// computer's name say now; else when no folder at its path or among those
// recovered holds a journal of the set that waits, whatever its identifier
// says, and it is this computer's (by its identifier and its place), and
// its folder (by its identifier and its place; with none, the folder at its
// path) holds its share in place. A waiter of a journal of an earlier
// version is known by its identifiers alone: found by its identifier and
// holding none, or of this computer and found nowhere.
Waiters who_waits(const FoundJournal& deciding, const std::vector<RecoveredFolder>& folders, const Computer& here);
// A deciding journal whose own share is done goes when nobody waits for
// it, else it stays as a mark. What its waiters say.
Waiters retire(const FoundJournal& deciding, const std::vector<RecoveredFolder>& folders, const Computer& here);

}  // namespace recovery

}  // namespace dorv
