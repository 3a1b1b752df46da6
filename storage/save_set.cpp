#include "storage/save_set.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include "storage/copy_or_original.h"
#include "storage/folder_identity.h"

namespace dorv {
namespace fs = std::filesystem;

namespace {

fs::path folder_of(const fs::path& target) { return target.has_parent_path() ? target.parent_path() : fs::path("."); }

fs::path absolute_folder(const fs::path& folder) { return fs::absolute(folder).lexically_normal(); }

void step_done() {
  if (SaveSet::after_step) SaveSet::after_step();
}

}  // namespace

SaveSet::~SaveSet() {
  // A pending set's files wait for the recovery.
  if (pending_) return;
  for (const auto& s : staged_)
    if (!s.temporary.empty()) ::unlink(s.temporary.c_str());
}

void SaveSet::stage(const fs::path& path, std::string_view bytes) {
  Staged s{path, {}, {}, bytes.size(), digest_of(bytes)};
  write_temporary(path, bytes, s.target, s.temporary);
  staged_.push_back(std::move(s));
  step_done();
}

void SaveSet::stage_in_parts(const fs::path& path, const std::function<void(const ByteSink& put)>& produce) {
  Staged s{path, {}, {}, 0, kEmptyDigest};
  write_temporary_in_parts(
      path,
      [&](const ByteSink& put) {
        produce([&](std::string_view part) {
          s.size += part.size();
          s.digest = digest_of(part, s.digest);
          put(part);
        });
      },
      s.target, s.temporary);
  staged_.push_back(std::move(s));
  step_done();
}

void SaveSet::stage_removal(const fs::path& path) {
  // The link itself is deleted, never the file it names.
  staged_.push_back({path, path, {}});
}

// The set's folders in the order their first files were staged, each with
// its journal; the first one's decides, and names the others, which name it.
std::vector<SaveSet::Share> SaveSet::plan_shares(const std::string& journal_name) const {
  std::vector<Share> shares;
  for (const auto& s : staged_) {
    const fs::path folder = folder_of(s.target).lexically_normal();
    auto share = std::find_if(shares.begin(), shares.end(), [&](const Share& p) { return p.folder == folder; });
    if (share == shares.end()) share = shares.insert(shares.end(), Share{folder, folder / journal_name, {}, {}});
    Journal::Entry entry{s.temporary.empty() ? std::string() : s.temporary.filename().string(),
                         s.target.filename().string(), std::nullopt};
    if (!s.temporary.empty()) entry.content = std::pair{s.size, s.digest};
    share->journal.entries.push_back(std::move(entry));
    share->files.push_back(&s);
  }
  if (shares.size() < 2) return shares;
  Share& deciding = shares.front();
  const FolderRef deciding_ref{folder_id(deciding.folder), absolute_folder(deciding.folder)};
  const std::string computer = computer_folder_.empty() ? std::string() : computer_id(computer_folder_);
  const auto computer_inode = computer_folder_.empty() ? std::nullopt : telling_inode(computer_folder_);
  for (auto& p : shares) {
    if (&p == &deciding) continue;
    p.journal.kind = Journal::Kind::Waiting;
    p.journal.deciding = deciding_ref;
    // Named also by what a copy of it does not share, and by its share.
    deciding.journal.waiters.push_back({computer,
                                        {folder_id(p.folder), absolute_folder(p.folder)},
                                        Waiter::Seen{place_of(p.folder), computer_inode, p.journal.entries}});
  }
  return shares;
}

// Step 2: the staged files' names reach the disk before a journal names them.
void SaveSet::flush_staged_names(const std::vector<Share>& shares) const {
  for (const auto& p : shares)
    if (const int err = sync_folder(p.folder)) throw FileError(p.files.front()->path, FileError::Step::Write, err);
}

// Steps 3 and 4: the waiting journals first, the deciding one last. A
// journal that cannot be written undoes the set, naming that journal.
void SaveSet::write_journals(std::vector<Share>& shares) {
  for (std::size_t k = 1; k <= shares.size(); ++k) {
    Share& p = shares[k % shares.size()];
    try {
      write_bytes_atomic(p.journal_path, journal_text(p.journal));
    } catch (const FileError&) {
      for (const auto& q : shares) remove_journal(q.journal_path);
      throw;
    }
    if (&p == &shares.front()) pending_ = true;
    step_done();
  }
}

// Step 5: every file in place, the deciding folder's first. A file that
// cannot be put before any was undoes the set (its deciding journal goes
// first); after one was, the recovery finishes it.
void SaveSet::put_files_in_place(const std::vector<Share>& shares) {
  bool moved = false;
  for (const auto& p : shares)
    for (const Staged* s : p.files) {
      if (const int err = put_file(s->temporary, s->target)) {
        if (!moved && remove_journal(shares.front().journal_path)) {
          for (const auto& q : shares) remove_journal(q.journal_path);
          pending_ = false;
        }
        throw FileError(s->path, s->temporary.empty() ? FileError::Step::Delete : FileError::Step::Replace, err);
      }
      moved = true;
      if (const int err = sync_folder(p.folder)) throw FileError(s->path, FileError::Step::Write, err);
      step_done();
    }
}

// Step 7: the deciding journal goes first, then the waiting ones. Every
// share is in place by now: a waiting journal that outlives the deciding one
// finds its own files in place (a share that only deletes has nothing left
// to do), while a deciding journal that outlived a waiting one could not
// tell that folder done from a clone of it once another program folder
// stored there. One that cannot be removed is finished again by the
// recovery, which finds every file in place; the waiting ones then stay
// with it.
void SaveSet::remove_journals(const std::vector<Share>& shares) {
  const bool decided_gone = remove_journal(shares.front().journal_path);
  step_done();
  for (std::size_t k = 1; k < shares.size(); ++k) {
    if (decided_gone) remove_journal(shares[k].journal_path);
    step_done();
  }
  pending_ = false;
  staged_.clear();
}

void SaveSet::commit(std::string_view note, const std::function<void()>& then) {
  std::vector<Share> shares = plan_shares(new_journal_name());
  if (shares.empty()) {
    if (then) then();
    return;
  }
  shares.front().journal.note = note;
  flush_staged_names(shares);
  write_journals(shares);
  put_files_in_place(shares);
  if (then) {
    try {
      then();
    } catch (...) {
      // Step 6 failed: the files are whole and the set stays decided, its
      // deciding journal keeping the note for the recovery to do it again.
      // The other folders' shares are done; their journals stay with it, for
      // the recovery to leave their receipts.
      throw;
    }
  }
  remove_journals(shares);
}

}  // namespace dorv
