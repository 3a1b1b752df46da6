#include "storage/save_set.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "storage/atomic_file.h"
#include "storage/bounded_read.h"
#include "text/filename.h"
#include "text/strings.h"

namespace dorv {
namespace fs = std::filesystem;

namespace {

// A journal's name: the prefix, "save-", 16 hexadecimal digits and ".jrn"
// (".dorv-save-0123456789abcdef.jrn"); its ending keeps it apart from a
// temporary file's.
constexpr std::string_view kJournalStart = "save-";
constexpr std::string_view kJournalEnd = ".jrn";

std::string new_journal_name() {
  return std::string(kSaveFilePrefix) + std::string(kJournalStart) + random_hex(16) + std::string(kJournalEnd);
}

bool journal_name(std::string_view name) {
  if (!name.starts_with(kSaveFilePrefix)) return false;
  name.remove_prefix(kSaveFilePrefix.size());
  return name.size() > kJournalStart.size() + kJournalEnd.size() && name.starts_with(kJournalStart) &&
         name.ends_with(kJournalEnd);
}

fs::path folder_of(const fs::path& target) { return target.has_parent_path() ? target.parent_path() : fs::path("."); }


constexpr std::string_view kJournalHead = "VIRN-Dorv save journal\n";
// A journal names a few files and a catalog record: far below this.
constexpr std::size_t kLargestJournalBytes = std::size_t{1} << 20;

void step_done() {
  if (SaveSet::after_step) SaveSet::after_step();
}

// The digest that tells a new content put in place from any other: 64-bit
// FNV-1a, beside the size.
std::uint64_t digest_of(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (const unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return h;
}

// This computer, as a journal names the computer of a folder that waits.
std::string this_host() {
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  return host;
}

// What a journal holds. Its files are named inside the journal's folder.
struct Journal {
  enum class Kind { Decides, Awaits, Decided };
  Kind kind = Kind::Decides;
  fs::path awaits;  // Awaits: the folder of the deciding journal
  // Decides, Decided: the folders that wait, each with its computer.
  struct Waiting {
    std::string host;
    fs::path folder;
  };
  std::vector<Waiting> waiting;
  std::string note;
  struct Entry {
    std::string temporary, target;  // no temporary: the target is deleted
    std::optional<std::pair<std::uint64_t, std::uint64_t>> content;  // size and digest of the new content
  };
  std::vector<Entry> entries;
};

// Every text of the journal is its length, a colon and its bytes, so that
// no name can be read as anything else.
std::string field(std::string_view bytes) { return std::to_string(bytes.size()) + ":" + std::string(bytes); }

std::string hex16(std::uint64_t v) {
  std::string s(16, '0');
  for (int k = 15; k >= 0; --k, v >>= 4) s[static_cast<std::size_t>(k)] = "0123456789abcdef"[v & 15];
  return s;
}

std::string journal_text(const Journal& j) {
  std::string text(kJournalHead);
  switch (j.kind) {
    case Journal::Kind::Awaits: text += "awaits " + field(j.awaits.string()) + "\n"; break;
    case Journal::Kind::Decides: text += "decides\n"; break;
    case Journal::Kind::Decided: text += "decided\n"; break;
  }
  for (const auto& w : j.waiting) text += "waiting " + field(w.host) + " " + field(w.folder.string()) + "\n";
  text += "note " + field(j.note) + "\n";
  for (const auto& e : j.entries) {
    if (e.temporary.empty()) {
      text += "remove " + field(e.target) + "\n";
      continue;
    }
    text += "replace " + field(e.temporary) + " " + field(e.target);
    if (e.content) text += " " + std::to_string(e.content->first) + " " + hex16(e.content->second);
    text += "\n";
  }
  return text + "end\n";
}

class JournalReader {
 public:
  explicit JournalReader(std::string_view text) : rest_(text) {}
  bool literal(std::string_view s) {
    if (!rest_.starts_with(s)) return false;
    rest_.remove_prefix(s.size());
    return true;
  }
  std::optional<std::string> field() {
    const auto size = number(9);
    if (!size || !literal(":") || rest_.size() < *size) return std::nullopt;
    std::string out(rest_.substr(0, *size));
    rest_.remove_prefix(*size);
    return out;
  }
  // A decimal number of at most `digits` digits.
  std::optional<std::uint64_t> number(std::size_t digits) {
    const std::size_t n = std::min(rest_.find_first_not_of("0123456789"), rest_.size());
    if (n == 0 || n > digits) return std::nullopt;
    const std::uint64_t value = std::stoull(std::string(rest_.substr(0, n)));
    rest_.remove_prefix(n);
    return value;
  }
  std::optional<std::uint64_t> hex() {
    if (rest_.size() < 16 || rest_.substr(0, 16).find_first_not_of("0123456789abcdef") != std::string_view::npos)
      return std::nullopt;
    const std::uint64_t value = std::stoull(std::string(rest_.substr(0, 16)), nullptr, 16);
    rest_.remove_prefix(16);
    return value;
  }
  bool at_end() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

// Nothing when the text is not a whole journal.
std::optional<Journal> parse_journal(std::string_view text) {
  JournalReader r(text);
  Journal j;
  if (!r.literal(kJournalHead)) return std::nullopt;
  if (r.literal("awaits ")) {
    auto folder = r.field();
    if (!folder || folder->empty() || !r.literal("\n")) return std::nullopt;
    j.kind = Journal::Kind::Awaits;
    j.awaits = fs::path(*folder);
  } else if (r.literal("decided\n")) {
    j.kind = Journal::Kind::Decided;
  } else if (!r.literal("decides\n")) {
    return std::nullopt;
  }
  while (r.literal("waiting ")) {
    auto host = r.field();
    if (!host || !r.literal(" ")) return std::nullopt;
    auto folder = r.field();
    if (!folder || folder->empty() || !r.literal("\n")) return std::nullopt;
    j.waiting.push_back({std::move(*host), fs::path(*folder)});
  }
  if (!r.literal("note ")) return std::nullopt;
  auto note = r.field();
  if (!note || !r.literal("\n")) return std::nullopt;
  j.note = std::move(*note);
  for (;;) {
    if (r.literal("end\n")) return r.at_end() ? std::optional<Journal>(std::move(j)) : std::nullopt;
    Journal::Entry e;
    if (r.literal("replace ")) {
      auto temporary = r.field();
      if (!temporary || !temporary_file_name(*temporary) || !plain_file_name(*temporary) || !r.literal(" "))
        return std::nullopt;
      e.temporary = std::move(*temporary);
    } else if (!r.literal("remove ")) {
      return std::nullopt;
    }
    // Plain file names of the journal's own folder: a journal read from a
    // shared folder never makes the recovery touch a file anywhere else.
    auto target = r.field();
    if (!target || !plain_file_name(*target)) return std::nullopt;
    e.target = std::move(*target);
    // A journal of an earlier version names no size and digest.
    if (!e.temporary.empty() && r.literal(" ")) {
      const auto size = r.number(19);
      if (!size || !r.literal(" ")) return std::nullopt;
      const auto digest = r.hex();
      if (!digest) return std::nullopt;
      e.content = std::pair{*size, *digest};
    }
    if (!r.literal("\n")) return std::nullopt;
    j.entries.push_back(std::move(e));
  }
}

// Removes a journal and flushes its folder; false when it could not be removed.
bool remove_journal(const fs::path& journal) {
  if (::unlink(journal.c_str()) != 0 && errno != ENOENT) return false;
  sync_folder(folder_of(journal));
  return true;
}

// Puts one file of a set in place: its temporary file renamed over the
// target or, with no temporary file, the target deleted (a target that is
// gone already counts as deleted). 0, or the errno of what failed.
int put_file(const fs::path& temporary, const fs::path& target) {
  if (temporary.empty()) return ::unlink(target.c_str()) == 0 || errno == ENOENT ? 0 : errno;
  return ::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
}

// What a failed put_file of this temporary file failed at.
FileError::Step put_step(const fs::path& temporary) {
  return temporary.empty() ? FileError::Step::Delete : FileError::Step::Replace;
}

bool exists_here(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// The target of an entry whose temporary file is gone holds the set's new
// content: the temporary was renamed over it. A journal of an earlier
// version cannot tell, and takes it so.
bool in_place(const fs::path& folder, const Journal::Entry& e) {
  if (!e.content) return true;
  struct stat st {};
  if (::lstat((folder / e.target).c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(st.st_size) != e.content->first)
    return false;
  const auto bytes = try_read_bytes(folder / e.target, static_cast<std::size_t>(e.content->first));
  return bytes && digest_of(*bytes) == e.content->second;
}

// Puts a journal's files in place: a temporary file that is still there is
// renamed over its target, and a file the set deletes is deleted. A
// temporary file that is gone must have been renamed before: its target
// holds the new content, or the file is lost and the set cannot be
// finished (ENOENT, naming the temporary file).
void put_in_place(const fs::path& folder, const Journal& j) {
  for (const auto& e : j.entries) {
    const fs::path target = folder / e.target;
    const fs::path temporary = e.temporary.empty() ? fs::path() : folder / e.temporary;
    if (!temporary.empty() && !exists_here(temporary)) {
      if (!in_place(folder, e)) throw FileError(temporary, FileError::Step::Find, ENOENT);
      continue;
    }
    if (const int err = put_file(temporary, target); err && !(err == ENOENT && temporary.empty()))
      throw FileError(target, put_step(temporary), err);
  }
  if (const int err = sync_folder(folder)) throw FileError(folder, FileError::Step::Write, err);
}

// The folders that exist, each once, as they are on the disk.
std::vector<fs::path> distinct_folders(const std::vector<fs::path>& folders) {
  std::vector<fs::path> out;
  for (const auto& f : folders) {
    std::error_code ec;
    if (f.empty() || !fs::is_directory(f, ec)) continue;
    const fs::path canonical = fs::weakly_canonical(f, ec);
    const fs::path key = ec ? f : canonical;
    if (std::find(out.begin(), out.end(), key) == out.end()) out.push_back(key);
  }
  return out;
}

// The names of the regular files in a folder.
std::vector<std::string> file_names(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ec2;
    if (it->is_regular_file(ec2)) names.push_back(it->path().filename().string());
  }
  return names;
}

// A journal file as found: what it holds, or why it cannot be read (a
// journal that is no journal at all reads as nothing, without an error).
struct Found {
  fs::path folder, path;
  std::optional<Journal> journal;
  std::optional<FileError> unreadable;
};

Found read_journal(const fs::path& folder, const std::string& name) {
  Found f{folder, folder / name, std::nullopt, std::nullopt};
  try {
    const std::string text = read_bytes(f.path, kLargestJournalBytes);
    f.journal = parse_journal(text);
  } catch (const FileError& e) {
    if (e.step() != FileError::Step::Find) f.unreadable = e;
  }
  return f;
}

// The journals in the listed folders.
std::vector<Found> journals_in(const std::vector<std::pair<fs::path, std::vector<std::string>>>& places) {
  std::vector<Found> found;
  for (const auto& [folder, names] : places)
    for (const auto& name : names)
      if (journal_name(name)) {
        Found f = read_journal(folder, name);
        if (f.journal || f.unreadable || exists_here(f.path)) found.push_back(std::move(f));
      }
  return found;
}

// No folder that waits for this deciding journal holds its journal any
// more: each lies on this computer and is there to be looked at. A folder of
// another computer, or one that cannot be reached, may still wait.
bool nobody_waits(const Journal& j, const std::string& journal_file_name) {
  const std::string host = this_host();
  for (const auto& w : j.waiting) {
    std::error_code ec;
    if (w.host != host || !fs::is_directory(w.folder, ec)) return false;
    // Gone for sure, not merely out of sight (a folder this user may not read).
    struct stat st {};
    if (::lstat((w.folder / journal_file_name).c_str(), &st) == 0 || errno != ENOENT) return false;
  }
  return true;
}

// A deciding journal whose own folder is done: it goes when nobody waits
// for it, else it stays as the mark that the set was decided.
void retire_deciding(const fs::path& path, const Journal& j) {
  if (nobody_waits(j, path.filename().string())) {
    remove_journal(path);
    return;
  }
  if (j.kind == Journal::Kind::Decided) return;
  Journal mark;
  mark.kind = Journal::Kind::Decided;
  mark.waiting = j.waiting;
  write_bytes_atomic(path, journal_text(mark));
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

void SaveSet::stage_removal(const fs::path& path) {
  // The link itself is deleted, never the file it names.
  staged_.push_back({path, path, {}});
}

void SaveSet::commit(std::string_view note, const std::function<void()>& then) {
  // The set's folders in the order their first files were staged; the
  // first one's journal decides.
  struct FolderShare {
    fs::path folder, journal_path;
    Journal journal;
    std::vector<const Staged*> files;
  };
  std::vector<FolderShare> shares;
  for (const auto& s : staged_) {
    const fs::path folder = folder_of(s.target).lexically_normal();
    auto share = std::find_if(shares.begin(), shares.end(), [&](const FolderShare& p) { return p.folder == folder; });
    if (share == shares.end()) share = shares.insert(shares.end(), FolderShare{folder, {}, {}, {}});
    Journal::Entry entry{s.temporary.empty() ? std::string() : s.temporary.filename().string(),
                         s.target.filename().string(), std::nullopt};
    if (!s.temporary.empty()) entry.content = std::pair{s.size, s.digest};
    share->journal.entries.push_back(std::move(entry));
    share->files.push_back(&s);
  }
  if (shares.empty()) {
    if (then) then();
    return;
  }
  const std::string name = new_journal_name();
  const std::string host = this_host();
  FolderShare& deciding = shares.front();
  for (auto& p : shares) {
    p.journal_path = p.folder / name;
    if (&p == &deciding) continue;
    p.journal.kind = Journal::Kind::Awaits;
    p.journal.awaits = fs::absolute(deciding.folder).lexically_normal();
    deciding.journal.waiting.push_back({host, fs::absolute(p.folder).lexically_normal()});
  }
  deciding.journal.note = note;
  const fs::path& first = staged_.front().path;

  // The staged files' names reach the disk before a journal names them.
  for (const auto& p : shares)
    if (const int err = sync_folder(p.folder)) throw FileError(p.files.front()->path, FileError::Step::Write, err);

  // The journals that wait first, the deciding one last: once it is
  // written the set is complete.
  const auto drop_journals = [&shares] {
    for (const auto& p : shares) remove_journal(p.journal_path);
  };
  for (std::size_t k = 1; k <= shares.size(); ++k) {
    FolderShare& p = shares[k % shares.size()];
    try {
      write_bytes_atomic(p.journal_path, journal_text(p.journal));
    } catch (const FileError& e) {
      drop_journals();
      throw FileError(first, e.step(), e.error_number());
    }
    if (&p == &deciding) pending_ = true;
    step_done();
  }

  // Every file in place, the deciding folder's first.
  bool moved = false;
  for (const auto& p : shares)
    for (const Staged* s : p.files) {
      if (const int err = put_file(s->temporary, s->target)) {
        // Nothing moved yet: the set is undone by removing its deciding
        // journal first. Else the recovery finishes it.
        if (!moved && remove_journal(deciding.journal_path)) {
          drop_journals();
          pending_ = false;
        }
        throw FileError(s->path, put_step(s->temporary), err);
      }
      moved = true;
      if (const int sync_err = sync_folder(p.folder)) throw FileError(s->path, FileError::Step::Write, sync_err);
      step_done();
    }

  // The journals go in the order they were written, the deciding one last
  // and only when every other one is gone: a journal that waits must find
  // the set decided. One that cannot be removed is finished again by the
  // recovery, which finds every file in place.
  const auto done = [&] {
    bool others_gone = true;
    for (std::size_t k = 1; k < shares.size(); ++k) {
      others_gone = remove_journal(shares[k].journal_path) && others_gone;
      step_done();
    }
    if (others_gone) remove_journal(deciding.journal_path);
    step_done();
    pending_ = false;
    staged_.clear();
  };
  if (then) {
    try {
      then();
    } catch (...) {
      done();
      throw;
    }
  }
  done();
}

SaveRecovery recover_saves(const std::vector<fs::path>& folders,
                           const std::function<void(std::string_view note)>& finish) {
  SaveRecovery result;
  // Each folder is listed once, for its journals and for the temporary
  // files left at the end.
  std::vector<std::pair<fs::path, std::vector<std::string>>> places;
  for (const auto& folder : distinct_folders(folders)) places.emplace_back(folder, file_names(folder));
  const auto recovered = [&places](const fs::path& folder) {
    const auto listed = distinct_folders({folder});
    return !listed.empty() &&
           std::any_of(places.begin(), places.end(), [&](const auto& p) { return p.first == listed.front(); });
  };
  const std::vector<Found> found = journals_in(places);

  std::vector<const Found*> kept;  // journals that stay, with the temporary files they name
  const auto stuck = [&](const Found& f, const FileError& e) {
    StuckSave s{f.path, e, {}};
    if (f.journal)
      for (const auto& entry : f.journal->entries) s.files.push_back(f.folder / entry.target);
    result.stuck.push_back(std::move(s));
    kept.push_back(&f);
  };
  const auto drop = [&](const Found& f) {
    if (remove_journal(f.path))
      ++result.dropped;
    else
      stuck(f, FileError(f.path, FileError::Step::Delete, errno));
  };
  // The folder's share of a decided set put in place; false (told as
  // stuck) when it cannot be.
  const auto put = [&](const Found& f) {
    try {
      put_in_place(f.folder, *f.journal);
      return true;
    } catch (const FileError& e) {
      stuck(f, e);
      return false;
    }
  };

  // The journals that wait go first, while the deciding ones are still
  // there to be looked at. Such a set was decided when its deciding journal
  // (or the mark it leaves) is there, or when one of its files is in place
  // already, which happens only after the deciding journal was written.
  for (const auto& f : found) {
    if (!f.journal || f.journal->kind != Journal::Kind::Awaits) continue;
    std::error_code ec;
    const fs::path& deciding_folder = f.journal->awaits;
    const fs::path deciding = deciding_folder / f.path.filename();
    if (!fs::is_directory(deciding_folder, ec)) {
      // The deciding folder cannot be reached now (a shared folder that is
      // not mounted): the set waits for it, with its files.
      kept.push_back(&f);
      continue;
    }
    bool decided = exists_here(deciding);
    for (const auto& e : f.journal->entries)
      if (!e.temporary.empty() && !exists_here(f.folder / e.temporary) && in_place(f.folder, e))
        decided = true;
    if (!decided) {
      drop(f);
      continue;
    }
    if (!put(f)) continue;
    if (!remove_journal(f.path)) {
      stuck(f, FileError(f.path, FileError::Step::Delete, errno));
      continue;
    }
    ++result.finished;
    // The deciding journal may be waiting for this folder alone. The folder
    // it lies in is named by a journal that anyone who writes into a shared
    // folder could have written: it is changed only when it is one of the
    // folders recovered.
    if (!recovered(deciding_folder)) continue;
    if (const Found d = read_journal(deciding_folder, deciding.filename().string());
        d.journal && d.journal->kind == Journal::Kind::Decided) {
      try {
        retire_deciding(d.path, *d.journal);
      } catch (const FileError&) {
        // The mark stays; it stops nothing.
      }
    }
  }
  for (const auto& f : found) {
    if (f.unreadable) {
      stuck(f, *f.unreadable);
    } else if (!f.journal) {
      drop(f);
    } else if (f.journal->kind == Journal::Kind::Decided) {
      try {
        retire_deciding(f.path, *f.journal);
      } catch (const FileError&) {
        // The mark stays; it stops nothing.
      }
    } else if (f.journal->kind == Journal::Kind::Decides) {
      if (!put(f)) continue;
      if (finish) finish(f.journal->note);
      try {
        retire_deciding(f.path, *f.journal);
        ++result.finished;
      } catch (const FileError& e) {
        stuck(f, e);
      }
    }
  }

  // What no kept journal names is left by a save that will never finish.
  // A temporary file that a finished journal renamed since the listing is
  // gone: its unlink fails and it is not counted.
  // A kept journal that cannot be read may name any of them: its folder's
  // temporary files all stay.
  for (const auto& [folder, names] : places) {
    std::vector<std::string> needed;
    bool unknown = false;
    for (const Found* f : kept) {
      if (f->folder != folder) continue;
      unknown = unknown || !f->journal;
      if (f->journal)
        for (const auto& e : f->journal->entries) needed.push_back(e.temporary);
    }
    if (unknown) continue;
    for (const auto& name : names)
      if (temporary_file_name(name) && std::find(needed.begin(), needed.end(), name) == needed.end() &&
          ::unlink((folder / name).c_str()) == 0)
        ++result.temporaries;
  }
  return result;
}

bool unfinished_saves(const std::vector<fs::path>& folders) {
  for (const auto& folder : distinct_folders(folders))
    for (const auto& name : file_names(folder)) {
      if (temporary_file_name(name)) return true;
      if (!journal_name(name)) continue;
      const Found f = read_journal(folder, name);
      if (!f.journal || f.journal->kind != Journal::Kind::Decided) return true;
    }
  return false;
}

std::vector<UnfinishedFile> unfinished_files(const std::vector<fs::path>& folders) {
  std::vector<UnfinishedFile> files;
  for (const auto& folder : distinct_folders(folders))
    for (const auto& name : file_names(folder)) {
      if (!journal_name(name)) continue;
      const Found f = read_journal(folder, name);
      if (f.journal)
        for (const auto& e : f.journal->entries) files.push_back({folder / e.target, f.path});
    }
  return files;
}

}  // namespace dorv
