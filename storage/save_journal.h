// The journal of a save of several files (storage/save_set.h): what it
// holds, its text on the disk, and its name.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "storage/copy_or_original.h"
#include "text/fileerror.h"

namespace dorv {

// A folder as a journal names it: the identifier written once into it
// (storage/folder_identity.h; empty in a journal of an earlier version, or
// where none could be written) and its path when the journal was written.
struct FolderRef {
  std::string id;
  std::filesystem::path path;
};

// One file of a folder's share: a plain name of that folder.
struct ShareEntry {
  std::string temporary, target;  // no temporary: the target is deleted
  std::optional<std::pair<std::uint64_t, std::uint64_t>> content;  // size and digest of the new content
};

// A folder that waits for a deciding journal, with the identifier of its
// computer (empty: not known).
struct Waiter {
  std::string computer;
  FolderRef folder;
  // What a copy does not share with the waiting folder (storage/
  // copy_or_original.h): its place, and the inode of its computer's folder;
  // and its share, which it holds once it is done. None in a journal of an
  // earlier version, which knows a waiter by its identifiers alone.
  struct Seen {
    Place place;
    std::optional<std::uint64_t> computer_inode;
    std::vector<ShareEntry> entries;
  };
  std::optional<Seen> seen;
};

struct Journal {
  enum class Kind {
    Deciding,  // the set is decided: once written, the set is complete
    Waiting,   // this folder's share waits for the deciding journal
    Mark,      // the deciding journal of a set done in its own folder,
               // kept while other folders may still wait for it
    Receipt,   // a waiting folder's share done, kept in its place while the
               // deciding journal (or its mark) stands there: it shows the
               // waiter done whatever its files hold since; names no file
  };
  Kind kind = Kind::Deciding;
  FolderRef deciding;           // Waiting, Receipt: the deciding journal's folder
  std::vector<Waiter> waiters;  // Deciding, Mark: the folders that wait for it
  std::string note;             // Deciding: what the caller does again once the files are in place
  using Entry = ShareEntry;  // plain names in the journal's folder
  std::vector<Entry> entries;
};

// A journal names a few files and a catalog record: far below this.
inline constexpr std::size_t kLargestJournalBytes = std::size_t{1} << 20;

std::string journal_text(const Journal& journal);
// Nothing when the text is not a whole journal. Every name of a file in it
// is a plain file name of the journal's own folder.
std::optional<Journal> parse_journal(std::string_view text);

// A journal's name: the prefix of the saves' own files, "save-", 16
// hexadecimal digits and ".jrn" (".dorv-save-0123456789abcdef.jrn").
std::string new_journal_name();
bool journal_file_name(std::string_view name);

// The digest that tells a new content put in place from any other: 64-bit
// FNV-1a, beside the size. A content handed over in parts has the digest of
// its last part taken from the digest of those before it.
inline constexpr std::uint64_t kEmptyDigest = 0xcbf29ce484222325ULL;
std::uint64_t digest_of(std::string_view bytes, std::uint64_t digest_before = kEmptyDigest);

// A journal file as found: what it holds, or why it cannot be read. A
// journal is written whole and put in place in one step, so a file at a
// journal's name that does not read as a whole journal was damaged since
// (kDamaged), and is no less a journal that may name any file of its folder.
struct FoundJournal {
  std::filesystem::path folder, path;
  std::optional<Journal> journal;
  std::optional<FileError> unreadable;
};
FoundJournal read_journal(const std::filesystem::path& folder, const std::string& name);

// ---- the steps on a journal's folder that a save and its recovery share

// Removes a journal and flushes its folder; false (errno set) when it could
// not be removed or its folder not flushed.
bool remove_journal(const std::filesystem::path& journal);
// Puts one file of a set in place: its temporary renamed over the target or,
// with no temporary, the target deleted (a target that is gone already
// counts as deleted). 0, or the errno of what failed.
int put_file(const std::filesystem::path& temporary, const std::filesystem::path& target);
// The target of an entry whose temporary is gone holds the set's new
// content, by size and digest (a journal of an earlier version cannot tell,
// and takes it so). A size past the largest stored file is no content a
// save made: not in place.
bool content_in_place(const std::filesystem::path& folder, const Journal::Entry& entry);
// Puts a journal's share in place: a temporary that is still there is
// renamed over its target, and a file the set deletes is deleted. A
// temporary that is gone must have been renamed before: its target holds
// the new content, or the file is lost and the share cannot be finished
// (FileError naming the temporary, ENOENT; or naming the target, EFBIG,
// where that is larger than any save makes).
void put_share_in_place(const std::filesystem::path& folder, const Journal& journal);

}  // namespace dorv
