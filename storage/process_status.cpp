#include "storage/process_status.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "storage/bounded_read.h"
#include "storage/file_system_kind.h"

namespace dorv {

namespace {

template <typename Number>
bool number_of(std::string_view text, Number& out) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

constexpr std::size_t kBootsKept = 64;

std::filesystem::path boot_record_folder() {
  return boot_record_folder_for_tests.empty() ? std::filesystem::path("/var/tmp/dorv-boots")
                                              : boot_record_folder_for_tests;
}

// The record's folder, fit to be trusted: a folder, no link, on a disk of
// this computer. Made where it is missing and `make`, so that every user may
// add to it whatever the umask (its sticky bit keeps each user's files his).
bool record_folder_fit(const std::filesystem::path& folder, bool make) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) {
    if (errno != ENOENT || !make) return false;
    if (::mkdir(folder.c_str(), 01777) == 0) (void)::chmod(folder.c_str(), 01777);
    if (::lstat(folder.c_str(), &st) != 0) return false;
  }
  return S_ISDIR(st.st_mode) && file_system_of(folder).local;
}

// Only the latest boots are kept: the oldest of more are removed, as far as
// this user may.
void keep_latest_boots(const std::filesystem::path& folder) {
  DIR* listing = ::opendir(folder.c_str());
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
  static std::filesystem::path fit_folder;  // the folder found fit, once a run
  static long long recorded_at = 0;         // the record is no older than this, in that folder
  static const std::string boot = boot_id();  // the same for as long as the process runs
  if (boot.empty()) return;
  const std::filesystem::path folder = boot_record_folder();
  std::lock_guard guard(mutex);
  if (fit_folder != folder) {
    if (!record_folder_fit(folder, true)) return;
    fit_folder = folder;
    recorded_at = 0;
  }
  // Brought forward at most once a second: a time in whole seconds is all
  // that a lock's text is compared with.
  if (taken_at <= recorded_at) return;
  const std::filesystem::path file = folder / boot;
  // The time alone is the record: its file is writable by every user, so
  // that any user's lock of this boot brings it forward.
  if (::utimensat(AT_FDCWD, file.c_str(), nullptr, AT_SYMLINK_NOFOLLOW) == 0) {
    recorded_at = taken_at;
    return;
  }
  if (errno != ENOENT) return;
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST && ::utimensat(AT_FDCWD, file.c_str(), nullptr, AT_SYMLINK_NOFOLLOW) == 0)
      recorded_at = taken_at;
    return;
  }
  (void)::fchmod(fd, 0666);
  ::close(fd);
  recorded_at = taken_at;
  keep_latest_boots(folder);
}

std::optional<long long> boot_last_seen(std::string_view boot) {
  if (!boot_id_text(boot)) return std::nullopt;
  const std::filesystem::path folder = boot_record_folder();
  if (!record_folder_fit(folder, false)) return std::nullopt;
  struct stat st {};
  if (::lstat((folder / std::string(boot)).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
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
