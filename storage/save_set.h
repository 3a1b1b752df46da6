// Several files saved as one: all or none, also across a crash, over several
// folders at once (the register's stored calculations and the all-users
// mirror), which several workstations and program folders share. The save
// of a single file is storage/atomic_file.h; the recovery after a crash is
// storage/save_recovery.h; which folders, under which locks and when is
// storage/recovery_rule.h. A set of one folder that a program saves there
// without the register's locks (a network export) is finished or undone on
// its own by those who write and read its files: storage/saves_of_files.h.
//
// TERMS
//   set        the files one save or deletion replaces or deletes together.
//   share      the files of a set that lie in one folder.
//   temporary  a new content written beside its target (".dorv-<name>.tmp<n>").
//   journal    ".dorv-save-<16 hex digits>.jrn", one name for the whole set,
//              in every folder of the set: the share's temporaries and
//              targets, with the size and digest of each new content.
//   deciding journal  the journal of the folder staged first. Once it is on
//              the disk the set is decided: it will be completed.
//   waiting journal   the journal of any other folder of the set: its share
//              waits for the deciding journal, whose folder it names.
//   mark       a deciding journal whose own share is done, kept while a
//              waiting folder may still need to find its set decided; it
//              names no file.
//   receipt    a waiting journal whose share a recovery finished while the
//              deciding journal (or its mark) stood, kept in its place until
//              that one is gone: it shows the waiter done, whatever another
//              program folder stored there since; it names no file.
//   folder identifier ".dorv-folder.id", written into a folder with the
//              record of where it was made, ".dorv-folder.made": the
//              identifier and the folder's inode (storage/folder_identity.h).
//              A journal names a folder by its identifier and its path, and
//              a waiting folder also by the identifier of its computer (the
//              all-users folder's), by what a copy does not share (its place:
//              the folder's inode, the host name and the machine identity's
//              digest, and the inode of its computer's folder;
//              storage/copy_or_original.h), and by its share (the names,
//              sizes and digests it holds once done). An earlier version
//              reads that last waiter's computer as one it is not, and
//              leaves the waiter to it.
//
// A COPY AND A LOSS
//   A copy of a folder (a cloned computer's all-users folder, a program
//   folder copied file by file) carries the identifier of the folder it was
//   copied from. Where it stands at an inode of its own, the record does
//   not name it, so the identifier is not its own. Such a folder holds no
//   identifier for any journal or recovery, and the next save gives it a
//   fresh one before a journal names it: a copy is never taken for the
//   folder it was copied from, neither as a deciding folder nor as a
//   waiting one nor as the computer of one.
//   Not every copy is told so. A disk image cloned byte for byte keeps every
//   inode number, and so its record; identifiers that an earlier version
//   wrote without a record are taken for its own by each copy's first
//   start; where the file system makes inode numbers up (FUSE and SMB
//   clients) the inode tells nothing. So a folder that carries a waiter's
//   identifiers is that waiter only when its place agrees as well: another
//   inode, host name, machine identity or computer folder's inode tells a
//   clone. And a waiter that cannot be shown done is never taken for done
//   (I3): a folder that passes for it is done only with its receipt, or
//   with its share in place. Where nothing differs (an image clone that
//   kept the host name and the machine identity, seen where inodes are
//   kept) only these tell: the clone holds the share as it was before the
//   set (or made its mirror anew, or lost it), keeps the mark and is told,
//   and the original's own start finishes the set. A clone whose files
//   happen to hold the set's new content already, or that was made of the
//   original's disk after the crash (it holds the waiting journal), is
//   taken for the waiter: nothing of it is lost there, but the original's
//   waiting share, finding no mark, is then dropped unseen where none of
//   its own files is in place.
//   A folder that lost its identifier gets it back from its record; with
//   the record lost too it gets a new one, and a journal still finds it at
//   the path it names by the set's journal it holds there (I2, I3). The
//   computer's identifier made anew for the same all-users folder is the
//   one it lost (it is made from the machine's identity and the folder's
//   inode): what waits for that computer is not stranded.
//
// STEPS OF A SAVE (commit), a crash possible after each one:
//   1. Stage: each new content written into its temporary and flushed.
//   2. The staged names flushed in every folder of the set.
//   3. The waiting journals written and flushed, each naming the deciding
//      folder.
//   4. The deciding journal written and flushed, naming every waiting
//      folder. THE SET IS DECIDED.
//   5. Each temporary renamed over its target (or the target deleted), the
//      deciding folder's share first; each folder flushed.
//   6. The caller's own completion (`then`: the catalog record).
//   7. The deciding journal removed; then, once it is gone, the waiting
//      journals.
//
// WHAT A CRASH LEAVES (and what recover_saves does with it)
//   Before 4: no deciding journal, no file in place. The set never happened:
//             its waiting journals are dropped, its temporaries removed.
//   4 to 6:   a decided set: each share is completed from its journal (a
//             temporary that is gone was renamed already, and its target
//             holds the new content by size and digest), and `then` is done
//             again from the note the deciding journal keeps. A waiting
//             share so finished leaves its receipt while the deciding
//             journal stands.
//   7:        waiting journals whose shares are in place: their files tell
//             the set decided (a share that only deletes, taken for
//             undecided, has nothing left to do), and they are removed.
//   A journal damaged since (a disk or share that lost data, a flush not
//   kept, a hand) may name any file of its folder, new already: it is told
//   and kept with every temporary of its folder, never taken for none.
//
// INVARIANTS
//   I1. A target is at every moment wholly old or wholly new.
//   I2. Who decides: the deciding journal alone. A waiting share is put in
//       place only when the deciding journal (or its mark) stands in the
//       deciding folder, or when one of its own files is in place already,
//       which happens only after step 4. A folder at the path the waiting
//       journal names, or among those recovered, that holds the set's
//       deciding journal (or mark) shows the set decided, whatever its
//       identifier says. A set is taken for undecided only where the
//       deciding folder, found by its identifier (at its path, for a
//       journal that names none), holds neither.
//   I3. The deciding journal outlives every waiting share of its set that is
//       not in place, as a mark once its own share is done: a waiting share
//       always finds its set decided. It goes when every waiting folder is
//       shown done. A folder (found by its identifier, or at its path) that
//       holds the set's receipt is the waiter and done, whatever its files
//       hold now and whatever its computer is called now (a host name
//       changed across the crash): a copy made before the set never held
//       one. Else a folder at the path the journal names or among those
//       recovered that holds the set's waiting journal waits, whatever its
//       identifier says. Else a waiting folder is done when this computer
//       is its computer (by identifier and place) and the folder that
//       carries its identifier stands at its place (with none, the folder
//       at its path) and holds its share in place. One of another computer
//       waits for that computer's own recovery; one that this computer or a
//       folder here passes for by identifiers alone, and is not shown done
//       (gone too), waits and is told (a mark names no file: it holds up no
//       save and no opening). A waiter of an earlier version's journal is
//       known by its identifiers alone. A receipt goes once its deciding
//       folder holds no journal of the set.
//   I4. A waiting journal finds its deciding folder the same way. One whose
//       deciding folder is found nowhere, and whose own files are not in
//       place, cannot be decided: it stays and is told by name with the
//       folder it waits for.
//   I5. A recovery changes nothing outside the folders it is handed, and no
//       file there but those whose names begin with ".dorv-" and those a
//       journal of that folder names by a plain name; in the computer's
//       folder it removes only what a writing of its identifier cut short
//       left. What a journal says is a claim: a size past the largest file
//       a save can make is no content in place.
//   I6. Every save, deletion and recovery holds the locks that cover its
//       folders (storage/recovery_rule.h), so that none of them runs at the
//       same moment as another in one folder. The locks die with their
//       holder (storage/lock_file.h).
//   I7. A set is finished once `then` is: a `then` that fails keeps the
//       deciding journal with its note, and the recovery does it again.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "storage/atomic_file.h"
#include "storage/save_journal.h"
#include "text/fileerror.h"

namespace dorv {

class SaveSet {
 public:
  // `computer_folder` holds this computer's identifier (the all-users
  // folder); empty when there is none: the waiting folders of this set
  // then belong to no known computer.
  explicit SaveSet(std::filesystem::path computer_folder = {}) : computer_folder_(std::move(computer_folder)) {}
  ~SaveSet();
  SaveSet(const SaveSet&) = delete;
  SaveSet& operator=(const SaveSet&) = delete;
  // Step 1. Throws FileError naming the target.
  void stage(const std::filesystem::path& path, std::string_view bytes);
  // The same with the content handed over part by part, so that a large file
  // is never held whole; what produce throws is thrown on, nothing staged.
  void stage_in_parts(const std::filesystem::path& path, const std::function<void(const ByteSink& put)>& produce);
  // The file is deleted with the set (nothing when it does not exist).
  void stage_removal(const std::filesystem::path& path);
  // Steps 2 to 7. `then` runs once every file is in place, and the deciding
  // journal keeps `note`, which recover_saves hands back so that its caller
  // does again what `then` does. Throws FileError naming the file (or the
  // journal) whose step failed. After step 4 the set is pending: a failed
  // step leaves it for the recovery, a failed `then` too (its error is
  // thrown on).
  void commit(std::string_view note = {}, const std::function<void()>& then = {});
  bool pending() const { return pending_; }

  // Called after every step a crash could stop the save at: each file
  // staged, each journal written, each file renamed or deleted, each
  // journal removed. Tests stop the program there.
  static inline std::function<void()> after_step;

 private:
  struct Staged {
    std::filesystem::path path, target, temporary;  // no temporary: the target is deleted
    std::uint64_t size = 0, digest = 0;
  };
  // One folder's share of the set and its journal.
  struct Share {
    std::filesystem::path folder, journal_path;
    Journal journal;
    std::vector<const Staged*> files;
  };
  std::vector<Share> plan_shares(const std::string& journal_name) const;
  void flush_staged_names(const std::vector<Share>& shares) const;
  void write_journals(std::vector<Share>& shares);
  void put_files_in_place(const std::vector<Share>& shares);
  void remove_journals(const std::vector<Share>& shares);

  std::filesystem::path computer_folder_;
  std::vector<Staged> staged_;
  bool pending_ = false;
};

}  // namespace dorv
