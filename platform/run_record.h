// The record of a command file's run in the program folder (prom.run), and
// the start's step that ends a run which outlived its program. The record
// names the run's keeper (its session) and the program that started it,
// each by process number and start time, and the boot they belong to: a
// number that the system has since given to another process is never taken
// for them. Each process of the run carries the program's mark in its
// environment, which a process that left the keeper's session keeps.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace dorv::sys {

struct RunRecord {
  int keeper = 0;
  unsigned long long keeper_start = 0;  // clock ticks since the boot
  int program = 0;
  unsigned long long program_start = 0;
  std::string boot;  // the boot's identifier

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
// waited for until none of its processes is left, those in a session of
// their own included; a run whose program still runs is left alone. The wait
// is bounded as the keeper's own end is (command_run.h): a process stuck in
// the kernel past it is left to the system. The record goes with it.
void end_earlier_command_run(const std::filesystem::path& folder);

}  // namespace dorv::sys
