#include "storage/process_status.h"

#include <charconv>
#include <climits>
#include <string_view>
#include <vector>

#include "storage/bounded_read.h"

namespace dorv {

namespace {

template <typename Number>
bool number_of(std::string_view text, Number& out) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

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
