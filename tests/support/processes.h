// The processes a test looks at: those a program started (its descendants)
// and those working in a folder, each known by its number and start time,
// so that a number the system gives to a new process later is not taken
// for it; and how long they take to end.
#pragma once
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace dorv::testing {

struct Process {
  int pid = 0;
  unsigned long long start = 0;
  bool operator<(const Process& o) const { return pid != o.pid ? pid < o.pid : start < o.start; }
};

struct ProcessStat {
  char state = 0;
  int ppid = 0;
  int pgrp = 0;
  unsigned long long start = 0;
};

// Nothing when the process is gone; a zombie counts as gone.
inline bool read_stat(int pid, ProcessStat& s) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return false;
  const auto close = line.rfind(')');
  if (close == std::string::npos) return false;
  // state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt
  // utime stime cutime cstime priority nice threads itrealvalue starttime
  if (std::sscanf(line.c_str() + close + 1,
                  " %c %d %d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu", &s.state,
                  &s.ppid, &s.pgrp, &s.start) != 4)
    return false;
  return s.state != 'Z' && s.state != 'X';
}

inline std::vector<int> all_pids() {
  std::vector<int> pids;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) pids.push_back(std::stoi(name));
  }
  return pids;
}

inline bool alive(const Process& p) {
  ProcessStat s;
  return read_stat(p.pid, s) && s.start == p.start;
}

inline std::set<Process> alive_of(const std::set<Process>& processes) {
  std::set<Process> left;
  for (const auto& p : processes)
    if (alive(p)) left.insert(p);
  return left;
}

// The process works in `folder` or below it.
inline bool works_in(int pid, const std::filesystem::path& folder) {
  std::error_code ec;
  const auto cwd = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/cwd", ec);
  const auto relative = ec ? std::filesystem::path() : cwd.lexically_relative(std::filesystem::weakly_canonical(folder));
  return !relative.empty() && *relative.begin() != "..";
}

// The living descendants of a process (none for 0), and every living process
// whose current folder lies in `folder` (the process itself left out).
inline std::set<Process> processes_of(int root, const std::filesystem::path& folder) {
  std::set<Process> found;
  std::set<int> tree;
  if (root > 0) tree.insert(root);
  std::vector<std::pair<int, ProcessStat>> living;
  for (int pid : all_pids())
    if (ProcessStat s; read_stat(pid, s)) living.emplace_back(pid, s);
  for (bool grown = !tree.empty(); grown;) {
    grown = false;
    for (const auto& [pid, s] : living)
      if (tree.count(s.ppid) && tree.insert(pid).second) grown = true;
  }
  for (const auto& [pid, s] : living)
    if (pid != root && (tree.count(pid) || works_in(pid, folder))) found.insert({pid, s.start});
  return found;
}

// Living members of a process group.
inline int live_members(int group) {
  int live = 0;
  for (int pid : all_pids())
    if (ProcessStat s; read_stat(pid, s) && s.pgrp == group) ++live;
  return live;
}

// How long the processes take to be gone, looked at every 10 ms up to
// `limit` (the limit when some are still there then).
inline std::chrono::milliseconds time_until_gone(const std::set<Process>& processes,
                                                 std::chrono::milliseconds limit) {
  const auto start = std::chrono::steady_clock::now();
  while (!alive_of(processes).empty() && std::chrono::steady_clock::now() - start < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

}  // namespace dorv::testing
