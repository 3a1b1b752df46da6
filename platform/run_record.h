// The record of a command file's run in the program folder (prom.run), and
// the start's step that ends a run which outlived its program. The record
// names the run's keeper (its session) and the program that started it,
// each by process number and start time, and the boot they belong to: a
// number that the system has since given to another process is never taken
// for them. A process of the run that left the keeper's session is known in
// three ways, each of which it may lose (command_run.h): the program's mark
// in its environment; the run's marker, a file in memory that every process
// of the run holds open from its start, which holds the record's text; and,
// where the system lets the program make one, a control group of the run's
// own, named in the record.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace dorv::sys {

struct RunRecord {
  int keeper = 0;
  unsigned long long keeper_start = 0;  // clock ticks since the boot
  int program = 0;
  unsigned long long program_start = 0;
  std::string boot;  // the boot's identifier
  // The run's control group as the system names it (/proc/<pid>/cgroup);
  // empty when the run has none.
  std::string control_group = {};

  std::string text() const;
  // Nothing unless the text is a whole record (it is read from disk).
  static std::optional<RunRecord> parse(std::string_view text);
};

// The record of a run that this program has just started under `keeper`
// (its child); nothing when the system does not tell what it needs.
std::optional<RunRecord> record_of_new_run(int keeper);
// Best effort: a run that cannot be recorded still runs, and still ends
// with its program.
void write_run_record(const std::filesystem::path& folder, const RunRecord& record);
// Removes the record while it still names this run.
void remove_run_record(const std::filesystem::path& folder, const RunRecord& record);

// A control group of its own for a run of this program, made under the
// program's own group (cgroup v2): its name, and its folder in the file
// system; empty when the system lets the program make none (no such
// hierarchy mounted, mounted read-only, or the group not this user's).
std::pair<std::string, std::filesystem::path> make_run_group();
// Removes a run's group, and any group under it, once no process is left in
// them.
void remove_run_group(const std::string& group);
// Set by the tests to run without a control group, as where the system
// lets the program make none.
inline bool run_groups_off_for_tests = false;

// The run's marker, still empty and closed on execution; -1 when the system
// makes none.
int make_run_marker();
// Puts the record's text into the marker for good (no process of the run
// can change it) and closes it.
void seal_run_marker(int marker, const RunRecord& record);

// A process known by its number and start time is still there (a zombie is
// not).
bool process_alive(int pid, unsigned long long start);

// The entry that each process of a run carries in its environment: the
// program that started the run, by process number and start time. A
// process of a run that left its session, its keeper killed, is known by it.
std::string run_mark(int program, unsigned long long program_start);
// The environment entry is a run's mark (of whatever program).
bool is_run_mark(std::string_view entry);

// The start's step before the working files are cleared: a run recorded in
// `folder` whose program has ended, and which is still working, is ended and
// waited for until none of its processes is left, what left its session
// included as far as it can be known (command_run.h); a run whose program
// still runs is left alone. Nothing is looked for unless the folder holds
// such a record. The wait
// is bounded as the keeper's own end is (command_run.h): a process stuck in
// the kernel past it is left to the system. The record goes with it.
void end_earlier_command_run(const std::filesystem::path& folder);

}  // namespace dorv::sys
