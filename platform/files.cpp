/*
 * Turns the program's file names, written with either separator and compared without regard to
 * case, into paths on a case-sensitive file system, and runs file operations on those paths. Each
 * part of a name goes through match_entry: the name as written when it exists, else a
 * case-insensitive match from the folder's listing. While a ListingScope lives on a thread,
 * listings and resolved paths are cached per thread and reused. Failures throw FsError with the
 * program's own name, and copies and cross-device moves go through copy_file_atomic so a target is
 * never half-written.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <system_error>

#include "text/codepage.h"
#include "text/filename.h"
#include "storage/atomic_file.h"
#include "storage/line_file.h"
#include "storage/link_rule.h"
#include "storage/shared_folder.h"
#include "text/strings.h"

namespace dorv::sys {
namespace fs = std::filesystem;

// The base error gets the resolved path, the name on disk, while name_ keeps the program's
// spelling.
FsError::FsError(Code code, const std::wstring& name, Step step, int error_number)
    : FileError(resolve(name), step, error_number), code_(code), name_(name) {}

namespace {

// A name found in a folder's listing: its bytes, and its text as the
// program compares it.
struct Listed {
  // The raw bytes build the path, so the entry found is the one listed even when its text is only
  // a decoding of those bytes.
  std::string bytes;
  std::wstring text;
};

// What the ListingScope in force has looked up: each folder's names, and
// each program name's path.
struct Listings {
  // Counts the nested ListingScope objects; the caches are used and filled only while this is
  // above zero.
  int scopes = 0;
  // Filled once per folder on its first case-insensitive lookup in a scope.
  std::map<fs::path, std::vector<Listed>> folders;
  // std::less<> lets find take a wstring_view without building a wstring.
  std::map<std::wstring, fs::path, std::less<>> resolved;
};
// thread_local: a scope on one thread neither fills nor reads another thread's caches.
thread_local Listings listings;

// Calls `take` with each name in the folder but "." and "..", as it comes:
// no path is made for a name, for the folders listed hold thousands.
template <class Take>
void each_name(const fs::path& folder, Take take) {
  // An empty path means the current folder; a folder that cannot be opened gives no names and no
  // error.
  DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!listing) return;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    // The entry type goes along so callers can skip a stat for plain files; it may be DT_UNKNOWN.
    if (name != "." && name != "..") take(name, entry->d_type);
  }
  ::closedir(listing);
}

std::vector<Listed> names_in(const fs::path& folder) {
  std::vector<Listed> names;
  each_name(folder,
            [&](std::string_view name, unsigned char) { names.push_back({std::string(name), from_utf8(name)}); });
  return names;
}

// Either separator splits, and repeated, leading or trailing separators give empty parts: "\a\\b"
// gives "", "a", "", "b". The result always has at least one part.
std::vector<std::wstring> split_parts(std::wstring_view name) {
  std::vector<std::wstring> parts;
  std::wstring cur;
  for (wchar_t c : name) {
    if (c == L'\\' || c == L'/') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  parts.push_back(cur);
  return parts;
}

fs::path native(std::wstring_view part) { return fs::path(to_utf8(part)); }

// The entry of a folder whose name equals part without regard to case: the
// name as written when it is there, else one found in the folder's listing.
fs::path match_entry(const fs::path& folder, std::wstring_view part) {
  // symlink_status lets a link count as present even when its target is missing.
  std::error_code ec;
  fs::path exact = folder / native(part);
  if (fs::exists(fs::symlink_status(exact, ec))) return exact;
  std::vector<Listed> listed;
  const std::vector<Listed>* names = &listed;
  // Within a scope the listing is read once per folder; outside it, on every miss.
  if (listings.scopes > 0) {
    auto [at, added] = listings.folders.try_emplace(folder);
    if (added) at->second = names_in(folder);
    names = &at->second;
  } else {
    listed = names_in(folder);
  }
  // When several names differ only in case, the first in listing order wins.
  for (const auto& name : *names)
    if (equal_ignore_case(name.text, part)) return folder / name.bytes;
  // No match: the name as written, so a later open or create uses that spelling.
  return exact;
}

// "?" takes any one character; on a mismatch the last "*" takes one more character and matching
// resumes after it: "*.txt" matches "Notes.TXT", "a?c" does not match "ac".
bool wildcard_match(std::wstring_view pattern, std::wstring_view name) {
  // Classic backtracking match of "*" and "?", without regard to case.
  std::size_t p = 0, n = 0, star = std::wstring_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == L'?' || lower(pattern[p]) == lower(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      mark = n;
    } else if (star != std::wstring_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

// A "*.*" pattern matches names without a point too.
std::wstring normalise_pattern(std::wstring_view pattern) {
  std::wstring p(pattern);
  // Dropping ".*" leaves "*" or "a*", which also match names without a point.
  if (ends_with(p, L"*.*")) p.resize(p.size() - 2);
  return p;
}

// The folder keeps its trailing separator, so folder + name rebuilds a full name: "data\*.txt"
// gives "data\" and "*.txt".
void split_folder(std::wstring_view name, std::wstring& folder, std::wstring& last) {
  const auto pos = name.find_last_of(L"\\/");
  if (pos == std::wstring_view::npos) {
    folder.clear();
    last = std::wstring(name);
  } else {
    folder = std::wstring(name.substr(0, pos + 1));
    last = std::wstring(name.substr(pos + 1));
  }
}

fs::path folder_of(const std::wstring& folder) {
  if (folder.empty()) return fs::path(".");
  return resolve(folder);
}

[[noreturn]] void fail(FsError::Code code, std::wstring_view name, FileError::Step step, int error_number = 0) {
  throw FsError(code, std::wstring(name), step, error_number);
}

// A failure of the safe save (or of reading its source), told with the
// program's own name of the file that failed.
[[noreturn]] void fail_save(const FileError& e, std::wstring_view from, std::wstring_view to) {
  // Read and Find failures concern the source; writing, renaming and the rest concern the target.
  const bool reading = e.step() == FileError::Step::Read || e.step() == FileError::Step::Find;
  fail(FsError::PathFileAccess, reading ? from : to, e.step(), e.error_number());
}

}  // namespace

namespace {

// The path one more part of a name leads to from `p`.
fs::path step_into(const fs::path& p, const std::wstring& part) {
  // Empty and "." parts leave the path as it is, except that a leading "." gives "." rather than
  // an empty path; ".." is appended as written, not matched.
  if (part.empty() || part == L".") return p.empty() && part == L"." ? fs::path(".") : p;
  if (part == L"..") return p / "..";
  return match_entry(p, part);
}

}  // namespace

fs::path resolve(std::wstring_view name) {
  // In a scope a name is resolved as its folder, itself resolved and cached recursively, plus one
  // step, so all names in one folder share one resolution and one listing.
  if (listings.scopes > 0) {
    if (const auto at = listings.resolved.find(name); at != listings.resolved.end()) return at->second;
    // The folder once for all the names in it: a save names a dozen files
    // in each of its folders.
    const auto cut = name.find_last_of(L"\\/");
    // A cut at the start (a root name) or at the end (a trailing separator) takes the full walk
    // below instead.
    if (cut != std::wstring_view::npos && cut > 0 && cut + 1 < name.size()) {
      const fs::path p = step_into(resolve(name.substr(0, cut)), std::wstring(name.substr(cut + 1)));
      listings.resolved.emplace(name, p);
      return p;
    }
  }
  const auto parts = split_parts(name);
  fs::path p;
  std::size_t i = 0;
  // A leading separator makes the path absolute; an empty name has only one part and stays
  // relative.
  if (!parts.empty() && parts[0].empty() && parts.size() > 1) {  // "/..." or "\..."
    p = "/";
    i = 1;
  }
  for (; i < parts.size(); ++i) p = step_into(p, parts[i]);
  // An empty name resolves to the current folder.
  if (p.empty()) p = ".";
  if (listings.scopes > 0) listings.resolved.emplace(name, p);
  return p;
}

std::wstring name_of(const fs::path& path) { return from_utf8(path.string()); }

std::wstring shown_name(std::wstring_view name) { return name_of(resolve(name)); }

ListingScope::ListingScope() { ++listings.scopes; }

// The caches are cleared only when the outermost scope ends; until then a name resolved once keeps
// its path, even if the disk changes.
ListingScope::~ListingScope() {
  if (--listings.scopes > 0) return;
  listings.folders.clear();
  listings.resolved.clear();
}

bool file_exists(std::wstring_view name) {
  std::error_code ec;
  // Links are followed; an error counts as no file.
  return fs::is_regular_file(resolve(name), ec);
}

int why_no_file(std::wstring_view name) {
  struct stat st {};
  // A path through something that is not a folder is reported as not found, ENOENT.
  if (::stat(resolve(name).c_str(), &st) != 0) return errno == ENOTDIR ? ENOENT : errno;
  return no_file_to_read(st.st_mode);
}

bool folder_exists(std::wstring_view name) {
  std::error_code ec;
  return fs::is_directory(resolve(name), ec);
}

Listing list_files(std::wstring_view pattern) {
  std::wstring folder, last;
  split_folder(pattern, folder, last);
  last = normalise_pattern(last);
  Listing listing;
  const fs::path f = folder_of(folder);
  each_name(f, [&](std::string_view bytes, unsigned char type) {
    std::wstring n = from_utf8(bytes);
    if (!wildcard_match(last, n)) return;
    // A regular file, a link followed to one included; what the listing
    // does not tell is looked at.
    if (type != DT_REG) {
      struct stat st {};
      if (type != DT_LNK && type != DT_UNKNOWN) return;
      if (::stat((f / bytes).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    }
    (plain_file_name(bytes) ? listing.names : listing.refused).push_back(std::move(n));
  });
  // Sorting in wide-character code order makes the result independent of the folder's own order.
  std::sort(listing.names.begin(), listing.names.end());
  std::sort(listing.refused.begin(), listing.refused.end());
  return listing;
}

// Names refused by plain_file_name are dropped here.
std::vector<std::wstring> dir(std::wstring_view pattern) { return list_files(pattern).names; }

std::int64_t file_len(std::wstring_view name) {
  std::error_code ec;
  const auto size = fs::file_size(resolve(name), ec);
  // Any error, a folder's included, is reported as file not found.
  if (ec) fail(FsError::FileNotFound, name, FileError::Step::Find);
  return static_cast<std::int64_t>(size);
}

void copy_file(std::wstring_view from, std::wstring_view to) {
  const fs::path src = resolve(from);
  std::error_code ec;
  if (!fs::is_regular_file(src, ec)) fail(FsError::FileNotFound, from, FileError::Step::Find);
  try {
    copy_file_atomic(src, resolve(to));
  } catch (const FileError& e) {
    fail_save(e, from, to);
  }
}

namespace {

// Moves src to dst, over dst when it exists. Across file systems the data
// goes through the safe save beside the target, so the target is never seen
// half-written; the source goes last.
void move_path(const fs::path& src, const fs::path& dst, std::wstring_view from, std::wstring_view to) {
  // Within one file system rename replaces dst at once; only EXDEV falls back to copying, and
  // other errors are reported against the target.
  if (::rename(src.c_str(), dst.c_str()) == 0) return;
  if (errno != EXDEV) fail(FsError::PathFileAccess, to, FileError::Step::Rename, errno);
  try {
    copy_file_atomic(src, dst);
  } catch (const FileError& e) {
    fail_save(e, from, to);
  }
  // The source is removed only after the copy is complete; if this unlink fails both files remain.
  if (::unlink(src.c_str()) != 0) fail(FsError::PathFileAccess, from, FileError::Step::Delete, errno);
}

}  // namespace

void rename_file(std::wstring_view from, std::wstring_view to) {
  const fs::path src = resolve(from);
  const fs::path dst = resolve(to);
  std::error_code ec;
  if (!fs::exists(src, ec)) fail(FsError::FileNotFound, from, FileError::Step::Find);
  // Unlike replace_file, an existing target is refused.
  if (fs::exists(dst, ec)) fail(FsError::FileExists, to, FileError::Step::Rename, EEXIST);
  move_path(src, dst, from, to);
}

void replace_file(std::wstring_view from, std::wstring_view to) {
  const fs::path src = resolve(from);
  std::error_code ec;
  if (!fs::is_regular_file(src, ec)) fail(FsError::FileNotFound, from, FileError::Step::Find);
  move_path(src, resolve(to), from, to);
}

void delete_file(std::wstring_view name) {
  const fs::path p = resolve(name);
  std::error_code ec;
  // Looking at the entry itself, not its target, a link, dangling or not, is deleted as a link,
  // while a folder is reported as not found.
  if (!fs::is_regular_file(fs::symlink_status(p, ec)) && !fs::is_symlink(fs::symlink_status(p, ec)))
    fail(FsError::FileNotFound, name, FileError::Step::Find);
  if (::unlink(p.c_str()) != 0) fail(FsError::PathFileAccess, name, FileError::Step::Delete, errno);
}

bool delete_if_exists(std::wstring_view name) {
  // file_exists follows links, so a dangling link counts as absent here and is left alone.
  if (!file_exists(name)) return false;
  delete_file(name);
  return true;
}

void delete_files(std::wstring_view pattern) {
  std::wstring folder, last;
  split_folder(pattern, folder, last);
  const auto names = dir(pattern);
  if (names.empty()) fail(FsError::FileNotFound, pattern, FileError::Step::Find);
  // Deletion stops at the first failure; files already deleted stay deleted.
  for (const auto& n : names) delete_file(folder + n);
}

void make_folder(std::wstring_view name) {
  const fs::path p = resolve(name);
  std::error_code ec;
  // Anything already at the path, a file too, is refused with EEXIST.
  if (fs::exists(p, ec)) fail(FsError::PathFileAccess, name, FileError::Step::CreateFolder, EEXIST);
  if (const int err = make_shared_folder(p)) fail(FsError::PathFileAccess, name, FileError::Step::CreateFolder, err);
}

void create_empty(std::wstring_view name) {
  // An existing file is truncated to empty.
  const int fd = ::open(resolve(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) fail(FsError::PathFileAccess, name, FileError::Step::Create, errno);
  ::close(fd);
}

bool create_new(std::wstring_view name, std::string_view bytes) {
  const fs::path p = resolve(name);
  // O_EXCL makes an existing file give false rather than an error.
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    fail(FsError::PathFileAccess, name, FileError::Step::Create, errno);
  }
  // The first error, of writing or of closing, is the one reported, after the partial file is
  // removed.
  int err = write_all(fd, bytes) ? 0 : errno;
  if (::close(fd) != 0 && !err) err = errno;
  if (err) {
    ::unlink(p.c_str());
    fail(FsError::PathFileAccess, name, FileError::Step::Write, err);
  }
  return true;
}

fs::path current_folder() { return fs::current_path(); }

void set_current_folder(const fs::path& folder) { fs::current_path(folder); }

fs::path executable_folder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // Where /proc/self/exe cannot be read, the current folder stands in.
  return ec ? fs::current_path() : exe.parent_path();
}

std::wstring environment(std::string_view variable) {
  const char* v = std::getenv(std::string(variable).c_str());
  // An unset variable and an empty one both give an empty string.
  return v ? from_utf8(v) : std::wstring();
}

// ALLUSERSPROFILE first, then XDG_DATA_HOME, then HOME/.local/share, with "." for a missing HOME.
std::wstring all_users_folder() {
  std::wstring v = environment("ALLUSERSPROFILE");
  if (!v.empty()) return v;
  v = environment("XDG_DATA_HOME");
  if (!v.empty()) return v;
  const std::wstring home = environment("HOME");
  return (home.empty() ? std::wstring(L".") : home) + L"/.local/share";
}

}  // namespace dorv::sys
