// The crash-safe save of several files as one, and the recovery that
// finishes or undoes a save a crash cut short. The save of a single file is
// in storage/atomic_file.h.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "storage/atomic_file.h"
#include "text/fileerror.h"

namespace dorv {

// Several files saved as one, all or none also across a crash. Each new
// content is written and flushed beside its target first (stage). commit
// then writes a journal naming the set's files, with the size and digest of
// each new content, into every folder the set touches, renames each file
// over its target (or deletes it), and removes the journals. The journal in
// the folder of the first file staged decides: once it is written the set
// is complete, and recover_saves finishes a set that a crash cut short;
// before it, the set never happened and recover_saves drops what it left.
// A journal of another folder waits for the deciding one: its files are put
// in place only when that journal exists, or when one of them is in place
// already. The deciding journal names the folders that wait for it, and it
// goes only once none of them holds its journal any more: a recovery that
// finishes the deciding folder's share while another workstation's folder
// still waits leaves it behind as a mark that the set was decided (it names
// no file and stops nothing). A write that fails (a full disk) leaves every
// target as it was; what was staged and not committed is removed when the
// set goes. Whoever saves holds a lock that covers every folder of the set
// (see the register's storage lock), and so does every recovery.
class SaveSet {
 public:
  SaveSet() = default;
  ~SaveSet();
  SaveSet(const SaveSet&) = delete;
  SaveSet& operator=(const SaveSet&) = delete;
  // Throws FileError naming the target.
  void stage(const std::filesystem::path& path, std::string_view bytes);
  // The file is deleted with the set (nothing when it does not exist).
  void stage_removal(const std::filesystem::path& path);
  // Puts the set in place. `then` runs once every file is in place and
  // before the journals go, and the deciding journal keeps `note`: when a
  // crash stops the set before its journals are gone, recover_saves hands
  // the note back so that its caller does again what `then` does. A failure
  // of `then` is thrown on after the journals are dropped (the files are
  // whole). Throws FileError naming the file whose step failed; when that
  // came after the deciding journal was written the set is pending: its
  // files stay for recover_saves to finish it.
  void commit(std::string_view note = {}, const std::function<void()>& then = {});
  bool pending() const { return pending_; }

  // Called after every step of a save that a crash could stop it at: each
  // file staged, each journal written, each file renamed or deleted, each
  // journal removed. Tests stop the program there.
  static inline std::function<void()> after_step;

 private:
  struct Staged {
    std::filesystem::path path, target, temporary;  // no temporary: the target is deleted
    std::uint64_t size = 0, digest = 0;
  };
  std::vector<Staged> staged_;
  bool pending_ = false;
};

// A save that a crash cut short and that cannot be finished now: its
// journal, why (the file error of the step that failed: a temporary file
// lost, a target that cannot be replaced, a journal that cannot be read),
// and the files of its folder that it would put in place. The journal stays
// for the next time; nothing else waits for it.
struct StuckSave {
  std::filesystem::path journal;
  FileError error;
  std::vector<std::filesystem::path> files;
};
// What recover_saves found and did.
struct SaveRecovery {
  int finished = 0;     // sets (in one folder each) completed
  int dropped = 0;      // sets whose deciding journal was never written
  int temporaries = 0;  // temporary files of unfinished saves removed
  std::vector<StuckSave> stuck;
};
// Finishes the sets that a crash cut short in `folders` after their
// deciding journal was written, drops the others, and removes every
// temporary file of an unfinished save that no set still needs. `finish`
// gets the note of every deciding journal whose set was completed. The
// caller holds the lock that covers these folders, so that no save is
// under way in them. A set that cannot be finished is in `stuck`. Nothing
// outside `folders` is changed: the deciding folder that a journal names
// is only looked at, and its mark goes with a recovery that takes it in.
SaveRecovery recover_saves(const std::vector<std::filesystem::path>& folders,
                           const std::function<void(std::string_view note)>& finish = {});
// A journal of an unfinished save or a temporary file of one lies in one of
// the folders: recover_saves has work to do. The mark of a decided set
// that waits for another workstation's folder is no such thing.
bool unfinished_saves(const std::vector<std::filesystem::path>& folders);
// The files that the unfinished saves in `folders` would put in place,
// each with the journal that names it; a journal that cannot be read names
// none. A file among them is not whole until its save is finished.
struct UnfinishedFile {
  std::filesystem::path file, journal;
};
std::vector<UnfinishedFile> unfinished_files(const std::vector<std::filesystem::path>& folders);

}  // namespace dorv
