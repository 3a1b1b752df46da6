#include "storage/process_status.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <ctime>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "storage/bounded_read.h"
#include "storage/file_system_kind.h"
#include "text/strings.h"

namespace dorv {

namespace {

template <typename Number>
bool number_of(std::string_view text, Number& out) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

constexpr std::size_t kBootsKept = 64;
constexpr std::string_view kRecordPrefix = "dorv-boots-";

std::filesystem::path records_folder() {
  return boot_record_folder_for_tests.empty() ? std::filesystem::path("/var/tmp") : boot_record_folder_for_tests;
}

// The folder the records are kept in, fit to hold `user`'s: a folder on a
// disk of this computer, its own root's or the user's, where nobody else
// may move or remove what another made in it (sticky, where others write).
bool records_folder_fit(const std::filesystem::path& folder, uid_t user) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || (st.st_uid != 0 && st.st_uid != user)) return false;
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX)) return false;
  return file_system_of(folder).local;
}

// What stands at `name` in the open folder is `user`'s own: a folder, or a
// file, no link.
bool owned_by(int folder, const char* name, uid_t user, bool is_folder, struct stat& st) {
  return ::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_uid == user &&
         (is_folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode));
}

bool users_folder(const std::filesystem::path& place, uid_t user) {
  struct stat st {};
  return owned_by(AT_FDCWD, place.c_str(), user, true, st);
}

// A name beside the one at the user's name, for where another made
// something there first: the user's name, a dot and 16 hex digits.
bool beside_name(std::string_view name, std::string_view own) {
  if (!name.starts_with(own) || name.size() != own.size() + 17 || name[own.size()] != '.') return false;
  return name.substr(own.size() + 1).find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// The user's record folder in `folder` (fit): the one at his name, else
// the first of his beside it, by name; empty when he has none. What was
// found beside is looked for again only once it is gone.
std::filesystem::path record_folder_of(const std::filesystem::path& folder, uid_t user) {
  const std::string own = std::string(kRecordPrefix) + std::to_string(user);
  if (users_folder(folder / own, user)) return folder / own;
  static std::mutex mutex;
  static std::map<std::pair<std::string, uid_t>, std::filesystem::path> found_beside;
  std::lock_guard guard(mutex);
  auto& found = found_beside[{folder.string(), user}];
  if (!found.empty() && users_folder(found, user)) return found;
  found.clear();
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) return {};
  std::string first;
  while (const dirent* entry = ::readdir(listing)) {
    struct stat st {};
    if (beside_name(entry->d_name, own) && (first.empty() || entry->d_name < first) &&
        owned_by(::dirfd(listing), entry->d_name, user, true, st))
      first = entry->d_name;
  }
  ::closedir(listing);
  if (!first.empty()) found = folder / first;
  return found;
}

// Makes a record folder for this user at `place`, readable by every user
// whatever the umask; false when something else stands there.
bool make_users_folder(const std::filesystem::path& place, uid_t user) {
  if (::mkdir(place.c_str(), 0755) != 0) return false;
  const int fd = ::open(place.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  (void)::fchmod(fd, 0755);
  ::close(fd);
  return users_folder(place, user);
}

// This user's record folder, made where he has none; empty where none can
// be had.
std::filesystem::path own_record_folder(const std::filesystem::path& folder, uid_t user) {
  if (!records_folder_fit(folder, user)) return {};
  if (auto place = record_folder_of(folder, user); !place.empty()) return place;
  const std::string own = std::string(kRecordPrefix) + std::to_string(user);
  if (make_users_folder(folder / own, user)) return folder / own;
  // Something of another's at his name: a name nobody can foresee.
  for (int tries = 0; tries < 4; ++tries)
    if (const auto place = folder / (own + "." + random_hex(16)); make_users_folder(place, user)) return place;
  return {};
}

// Only the latest boots are kept: the oldest of more are removed.
void keep_latest_boots(const std::filesystem::path& place) {
  DIR* listing = ::opendir(place.c_str());
  if (!listing) return;
  std::vector<std::pair<long long, std::string>> boots;
  while (const dirent* entry = ::readdir(listing)) {
    struct stat st {};
    if (boot_id_text(entry->d_name) && ::fstatat(::dirfd(listing), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
      boots.emplace_back(st.st_mtim.tv_sec, entry->d_name);
  }
  if (boots.size() > kBootsKept) {
    std::sort(boots.begin(), boots.end());
    for (std::size_t k = 0; k + kBootsKept < boots.size(); ++k)
      ::unlinkat(::dirfd(listing), boots[k].second.c_str(), 0);
  }
  ::closedir(listing);
}

}  // namespace

void record_this_boot(long long taken_at) {
  static std::mutex mutex;
  static std::filesystem::path place;  // this user's record folder, once found
  static long long recorded_at = 0;   // the record is no older than this, in that folder
  static const std::string boot = boot_id();  // the same for as long as the process runs
  if (boot.empty()) return;
  const uid_t me = ::geteuid();
  const std::filesystem::path folder = records_folder();
  std::lock_guard guard(mutex);
  if (place.empty() || place.parent_path() != folder || !users_folder(place, me)) {
    place = own_record_folder(folder, me);
    recorded_at = 0;
    if (place.empty()) return;
  }
  // Brought forward at most once a second: a time in whole seconds is all
  // that a lock's text is compared with.
  if (taken_at <= recorded_at) return;
  const std::filesystem::path file = place / boot;
  struct stat st {};
  if (owned_by(AT_FDCWD, file.c_str(), me, false, st)) {
    if (::utimensat(AT_FDCWD, file.c_str(), nullptr, AT_SYMLINK_NOFOLLOW) == 0) recorded_at = taken_at;
    return;
  }
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return;
  (void)::fchmod(fd, 0644);
  ::close(fd);
  recorded_at = taken_at;
  keep_latest_boots(place);
}

std::optional<long long> boot_last_seen(std::string_view boot, unsigned user) {
  if (!boot_id_text(boot)) return std::nullopt;
  const std::filesystem::path folder = records_folder();
  if (!records_folder_fit(folder, user)) return std::nullopt;
  const std::filesystem::path place = record_folder_of(folder, user);
  struct stat st {};
  if (place.empty() || !owned_by(AT_FDCWD, (place / std::string(boot)).c_str(), user, false, st)) return std::nullopt;
  // A time still to come is no lock's that was taken.
  if (st.st_mtim.tv_sec > std::time(nullptr)) return std::nullopt;
  return static_cast<long long>(st.st_mtim.tv_sec);
}

// /proc/<pid>/stat: "pid (name) state ppid pgrp session tty tpgid flags
// minflt cminflt majflt cmajflt utime stime cutime cstime priority nice
// threads itrealvalue starttime ...". The name may hold blanks and ")":
// the fields are counted after its last ")".
std::optional<ProcessStatus> process_status(long long pid) {
  if (pid <= 0 || pid > INT_MAX) return std::nullopt;
  const auto text = try_read_bytes("/proc/" + std::to_string(pid) + "/stat", 4096);
  if (!text) return std::nullopt;
  const auto close = text->rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::vector<std::string_view> fields;
  std::string_view rest = std::string_view(*text).substr(close + 1);
  while (!rest.empty()) {
    const auto begin = rest.find_first_not_of(" \n");
    if (begin == std::string_view::npos) break;
    rest.remove_prefix(begin);
    const auto end = rest.find_first_of(" \n");
    fields.push_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end);
  }
  // The state, the session and the start: the 1st, 4th and 20th after the name.
  ProcessStatus status;
  status.pid = pid;
  if (fields.size() < 20 || fields[0].size() != 1) return std::nullopt;
  status.state = fields[0][0];
  if (!number_of(fields[3], status.session) || !number_of(fields[19], status.start)) return std::nullopt;
  return status;
}

bool boot_id_text(std::string_view id) {
  if (id.size() != 36) return false;
  for (const char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-')) return false;
  return true;
}

std::string boot_id() {
  auto text = try_read_bytes("/proc/sys/kernel/random/boot_id", 4096).value_or("");
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return boot_id_text(text) ? text : std::string();
}

}  // namespace dorv
