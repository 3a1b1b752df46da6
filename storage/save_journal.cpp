/*
 * Writes and reads the text of a save journal, names journal files, computes the content digest,
 * and does the steps on a journal's folder that a save and its recovery share. journal_text writes
 * a head line, one line for the kind, the waiter lines, a note line, the entry lines and "end";
 * parse_journal reads them in the same order through JournalReader and gives up at the first byte
 * out of place. Each text inside a line is length-prefixed, and a waiter's seen place and share
 * travel inside its computer field after a line end. put_share_in_place relies on content_in_place
 * to accept a gone temporary only when its target holds the recorded size and digest.
 */
#include "storage/save_journal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "storage/atomic_file.h"
#include "storage/bounded_read.h"
#include "text/filename.h"
#include "text/strings.h"

namespace dorv {
namespace fs = std::filesystem;

namespace {

// parse_journal refuses any text that does not begin with exactly this line.
constexpr std::string_view kJournalHead = "VIRN-Dorv save journal\n";
constexpr std::string_view kJournalStart = "save-";
constexpr std::string_view kJournalEnd = ".jrn";

// Every text of the journal is its length, a colon and its bytes, so that
// no name can be read as anything else.
std::string field(std::string_view bytes) { return std::to_string(bytes.size()) + ":" + std::string(bytes); }

// Always 16 lowercase digits, most significant first, with leading zeros kept: 255 gives
// "00000000000000ff".
std::string hex16(std::uint64_t v) {
  std::string s(16, '0');
  for (int k = 15; k >= 0; --k, v >>= 4) s[static_cast<std::size_t>(k)] = "0123456789abcdef"[v & 15];
  return s;
}

// Reads a text from the front; a failed read may already have consumed part of the text, so every
// caller gives up on the first failure rather than trying another form at that point.
class JournalReader {
 public:
  explicit JournalReader(std::string_view text) : rest_(text) {}
  bool literal(std::string_view s) {
    if (!rest_.starts_with(s)) return false;
    rest_.remove_prefix(s.size());
    return true;
  }
  // Reads "<length>:<bytes>" with a length of at most 9 digits: "3:abc " gives "abc" and leaves "
  // "; a length past what is left fails.
  std::optional<std::string> field() {
    const auto size = number(9);
    if (!size || !literal(":") || rest_.size() < *size) return std::nullopt;
    std::string out(rest_.substr(0, *size));
    rest_.remove_prefix(*size);
    return out;
  }
  // A decimal number of at most `digits` digits.
  std::optional<std::uint64_t> number(std::size_t digits) {
    // find_first_not_of gives npos when the rest is all digits; min turns that into the whole
    // rest.
    const std::size_t n = std::min(rest_.find_first_not_of("0123456789"), rest_.size());
    // Zero digits, or more than allowed, is no number; a size limited to 19 digits stays below
    // 2^64, so stoull cannot overflow there.
    if (n == 0 || n > digits) return std::nullopt;
    const std::uint64_t value = std::stoull(std::string(rest_.substr(0, n)));
    rest_.remove_prefix(n);
    return value;
  }
  // Exactly 16 lowercase hex digits, as hex16 writes them; uppercase digits are refused.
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

// "-" stands for no inode; read_inode takes it back as an empty inner optional.
std::string inode_text(std::optional<std::uint64_t> inode) { return inode ? std::to_string(*inode) : std::string("-"); }

// The outer optional tells whether the text could be read; the inner one holds the inode, or
// nothing for "-".
std::optional<std::optional<std::uint64_t>> read_inode(JournalReader& r) {
  if (r.literal("-")) return std::optional<std::uint64_t>();
  const auto n = r.number(20);
  if (!n) return std::nullopt;
  return std::optional<std::uint64_t>(*n);
}

// A deletion is "remove 5:a.txt\n"; a replacement is "replace <temporary field> <target field>",
// followed by " <size> <16 hex digest>" when the content is known, and then the line end.
std::string entry_text(const ShareEntry& e) {
  if (e.temporary.empty()) return "remove " + field(e.target) + "\n";
  std::string text = "replace " + field(e.temporary) + " " + field(e.target);
  if (e.content) text += " " + std::to_string(e.content->first) + " " + hex16(e.content->second);
  return text + "\n";
}

// One entry's line; nothing when it is none.
std::optional<ShareEntry> read_entry(JournalReader& r) {
  ShareEntry e;
  if (r.literal("replace ")) {
    auto temporary = r.field();
    // The temporary must carry a save's temporary name and be a plain name, so that recovery only
    // renames files of this kind.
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
  return e;
}

// A waiter's computer, with what a copy does not share after a line end:
// an earlier version reads the whole as an identifier of a computer it is
// not, and leaves the waiter to that computer.
std::string waiter_computer_text(const Waiter& w) {
  if (!w.seen) return w.computer;
  // Format: "<computer>\nat <host field> <machine field> <inode> <computer inode>\n", then one
  // entry line for each file of the share.
  std::string text = w.computer + "\nat " + field(w.seen->place.host) + " " + field(w.seen->place.machine) + " " +
                     inode_text(w.seen->place.inode) + " " + inode_text(w.seen->computer_inode) + "\n";
  for (const auto& e : w.seen->entries) text += entry_text(e);
  return text;
}

// The waiter's computer and what a copy does not share; a text that says no
// more than an identifier (or says it unreadably) is a waiter known by its
// identifiers alone.
void read_waiter_computer(std::string text, Waiter& w) {
  // The whole text stands as the computer until every part has been read; any failure returns with
  // the waiter known by that text alone and no seen part.
  w.computer = text;
  const std::size_t end = text.find('\n');
  if (end == std::string::npos) return;
  JournalReader r(std::string_view(text).substr(end + 1));
  Waiter::Seen seen;
  if (!r.literal("at ")) return;
  auto host = r.field();
  if (!host || !r.literal(" ")) return;
  auto machine = r.field();
  if (!machine || !r.literal(" ")) return;
  const auto inode = read_inode(r);
  if (!inode || !r.literal(" ")) return;
  const auto computer_inode = read_inode(r);
  if (!computer_inode || !r.literal("\n")) return;
  seen.place = {*inode, std::move(*host), std::move(*machine)};
  seen.computer_inode = *computer_inode;
  while (!r.at_end()) {
    auto e = read_entry(r);
    if (!e) return;
    seen.entries.push_back(std::move(*e));
  }
  // Only now, with all of it read, is the computer cut back to the identifier before the line end.
  w.computer = text.substr(0, end);
  w.seen = std::move(seen);
}

}  // namespace

std::string journal_text(const Journal& j) {
  std::string text(kJournalHead);
  switch (j.kind) {
    case Journal::Kind::Waiting:
      // Waiting and Receipt lines name the deciding folder by identifier and path; Deciding and
      // Mark lines name nothing.
      text += "awaits-folder " + field(j.deciding.id) + " " + field(j.deciding.path.string()) + "\n";
      break;
    case Journal::Kind::Deciding: text += "decides\n"; break;
    case Journal::Kind::Mark: text += "decided\n"; break;
    case Journal::Kind::Receipt:
      text += "share-done " + field(j.deciding.id) + " " + field(j.deciding.path.string()) + "\n";
      break;
  }
  for (const auto& w : j.waiters)
    text += "waiter " + field(waiter_computer_text(w)) + " " + field(w.folder.id) + " " + field(w.folder.path.string()) +
            "\n";
  text += "note " + field(j.note) + "\n";
  for (const auto& e : j.entries) text += entry_text(e);
  return text + "end\n";
}

std::optional<Journal> parse_journal(std::string_view text) {
  JournalReader r(text);
  Journal j;
  if (!r.literal(kJournalHead)) return std::nullopt;
  const bool waiting = r.literal("awaits-folder ");
  // A waiting line and a share-done line have the same layout and differ only in the kind they
  // set.
  if (waiting || r.literal("share-done ")) {
    j.kind = waiting ? Journal::Kind::Waiting : Journal::Kind::Receipt;
    auto id = r.field();
    if (!id || !r.literal(" ")) return std::nullopt;
    auto folder = r.field();
    // An empty folder path is refused, so a parsed deciding folder always has a path.
    if (!folder || folder->empty() || !r.literal("\n")) return std::nullopt;
    j.deciding = {std::move(*id), fs::path(*folder)};
  } else if (r.literal("awaits ")) {
    // A journal of an earlier version knows the folder by its path alone.
    auto folder = r.field();
    if (!folder || folder->empty() || !r.literal("\n")) return std::nullopt;
    j.kind = Journal::Kind::Waiting;
    j.deciding = {{}, fs::path(*folder)};
  } else if (r.literal("decided\n")) {
    j.kind = Journal::Kind::Mark;
  } else if (!r.literal("decides\n")) {
    return std::nullopt;
  }
  for (;;) {
    if (r.literal("waiter ")) {
      auto computer = r.field();
      if (!computer || !r.literal(" ")) return std::nullopt;
      auto id = r.field();
      if (!id || !r.literal(" ")) return std::nullopt;
      auto folder = r.field();
      if (!folder || folder->empty() || !r.literal("\n")) return std::nullopt;
      // The computer stays empty until read_waiter_computer splits the field.
      Waiter w{{}, {std::move(*id), fs::path(*folder)}, std::nullopt};
      read_waiter_computer(std::move(*computer), w);
      j.waiters.push_back(std::move(w));
    } else if (r.literal("waiting ")) {
      // An earlier version's: the computer by its host name, which tells
      // nothing for sure; the folder by its path.
      auto host = r.field();
      if (!host || !r.literal(" ")) return std::nullopt;
      auto folder = r.field();
      if (!folder || folder->empty() || !r.literal("\n")) return std::nullopt;
      j.waiters.push_back({{}, {{}, fs::path(*folder)}, std::nullopt});
    } else {
      break;
    }
  }
  // The note line is required, even when the note is empty ("note 0:").
  if (!r.literal("note ")) return std::nullopt;
  auto note = r.field();
  if (!note || !r.literal("\n")) return std::nullopt;
  j.note = std::move(*note);
  for (;;) {
    // "end\n" must be the last bytes; anything after it makes the text no journal.
    if (r.literal("end\n")) return r.at_end() ? std::optional<Journal>(std::move(j)) : std::nullopt;
    auto e = read_entry(r);
    if (!e) return std::nullopt;
    j.entries.push_back(std::move(*e));
  }
}

std::string new_journal_name() {
  // For example ".dorv-save-" followed by 16 random hex digits and ".jrn", as the header gives it.
  return std::string(kSaveFilePrefix) + std::string(kJournalStart) + random_hex(16) + std::string(kJournalEnd);
}

bool journal_file_name(std::string_view name) {
  if (!name.starts_with(kSaveFilePrefix)) return false;
  name.remove_prefix(kSaveFilePrefix.size());
  // Something must stand between "save-" and ".jrn": ".dorv-save-.jrn" is no journal name.
  return name.size() > kJournalStart.size() + kJournalEnd.size() && name.starts_with(kJournalStart) &&
         name.ends_with(kJournalEnd);
}

// FNV-1a: each byte is XORed in and then multiplied by the prime, so digest_of(b, digest_of(a))
// equals digest_of of a followed by b.
std::uint64_t digest_of(std::string_view bytes, std::uint64_t digest_before) {
  std::uint64_t h = digest_before;
  for (const unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return h;
}

FoundJournal read_journal(const fs::path& folder, const std::string& name) {
  FoundJournal f{folder, folder / name, std::nullopt, std::nullopt};
  try {
    f.journal = parse_journal(read_bytes(f.path, kLargestJournalBytes));
    // A file that is there but does not parse as a whole journal is reported as damaged.
    if (!f.journal) f.unreadable = FileError(f.path, FileError::Step::Read, kDamaged);
  } catch (const FileError& e) {
    // A journal gone since the listing (Find) leaves both journal and unreadable empty.
    if (e.step() != FileError::Step::Find) f.unreadable = e;
  }
  return f;
}

bool remove_journal(const fs::path& journal) {
  // A journal that is already gone counts as removed, but its folder is still flushed.
  if (::unlink(journal.c_str()) != 0 && errno != ENOENT) return false;
  // A removal that may not outlive a power cut is none.
  if (const int err = sync_folder(journal.parent_path())) {
    errno = err;
    return false;
  }
  return true;
}

int put_file(const fs::path& temporary, const fs::path& target) {
  // With no temporary, the target is deleted, and a missing target counts as done.
  if (temporary.empty()) return ::unlink(target.c_str()) == 0 || errno == ENOENT ? 0 : errno;
  return ::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
}

bool content_in_place(const fs::path& folder, const Journal::Entry& e) {
  if (!e.content) return true;
  const auto [size, digest] = *e.content;
  // This also keeps the size_t cast below within range.
  if (size > kLargestFileBytes) return false;
  struct stat st {};
  // lstat: a link or anything else that is not a plain file at the target never counts as the
  // content.
  if (::lstat((folder / e.target).c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(st.st_size) != size)
    return false;
  const auto bytes = try_read_bytes(folder / e.target, static_cast<std::size_t>(size));
  return bytes && digest_of(*bytes) == digest;
}

void put_share_in_place(const fs::path& folder, const Journal& j) {
  for (const auto& e : j.entries) {
    const fs::path target = folder / e.target;
    const fs::path temporary = e.temporary.empty() ? fs::path() : folder / e.temporary;
    std::error_code ec;
    // A gone temporary is accepted only when its target holds the new content; otherwise the share
    // cannot be finished.
    if (!temporary.empty() && !fs::exists(fs::symlink_status(temporary, ec))) {
      if (content_in_place(folder, e)) continue;
      // A target larger than any save makes is what stops the set, not the
      // temporary renamed over it.
      struct stat st {};
      if (::lstat(target.c_str(), &st) == 0 && static_cast<std::uintmax_t>(st.st_size) > kLargestFileBytes)
        throw FileError(target, FileError::Step::Read, EFBIG);
      throw FileError(temporary, FileError::Step::Find, ENOENT);
    }
    // A failed rename is reported as Replace and a failed deletion as Delete, both naming the
    // target.
    if (const int err = put_file(temporary, target); err && !(err == ENOENT && temporary.empty()))
      throw FileError(target, temporary.empty() ? FileError::Step::Delete : FileError::Step::Replace, err);
  }
  // The renames and deletions take effect durably only once the folder is flushed, after all the
  // entries are done.
  if (const int err = sync_folder(folder)) throw FileError(folder, FileError::Step::Write, err);
}

}  // namespace dorv
