// A command file's run belongs to the program that started it. The command
// file runs under a keeper of its own, a small process forked from the
// program that leads the run's session, and a group of its own in it:
//
//   program ── keeper (session leader, subreaper)
//                 └── /bin/sh <command file> (group leader) ── the solvers it starts ...
//
// The keeper holds the read end of a pipe whose write end only the program
// holds. When the program ends, however it ends (a kill included), the pipe
// closes and the keeper ends the run. It does the same when the program asks
// it to (stop), and when the command file ends and leaves something running
// behind it. To end the run it gives a hang-up to the command file's group
// and to every process below it, in whatever group or session; what is
// still there after the grace is killed, again and again, for each process
// that loses its parent, a session of its own included, comes back to the
// keeper as its subreaper. The keeper is in no group it signals: it ends
// last, once it has no child left, so that "the run has ended" means that
// no process of it is left.
//
// The one exception is bounded: a process stuck in the kernel (an
// uninterruptible sleep, a file system that does not answer) cannot end
// before the kernel lets it go. With its kill pending it runs no more of
// the run, but it may still finish the one system call it is in. The keeper
// waits for such a process kCommandRunKillWait past the kill, then ends all
// the same and leaves it to the system, which reaps it once it is let go;
// so a run asked to end has ended, for the program, within the grace and
// that wait. The same holds for a process the keeper may not signal (one
// that took another user's rights).
//
// A run is recorded in the program folder (prom.run: the keeper, the program
// and the boot they belong to), so that a later start can find a run that
// outlived its program all the same, its keeper killed with it, and end it
// before it clears the working files (run_record.h). What is still in the
// keeper's session is found by the session. What left it is found by what
// it took along from the run:
//   - the program's mark in its environment (DORV_RUN), which `env -i`
//     drops;
//   - the run's marker, a file in memory that the command file and all it
//     starts hold open, holding the record's text so that no other file is
//     taken for it: `setsid` and `env -i` keep it; a process loses it only
//     by closing the descriptors it was given;
//   - a control group of the run's own (cgroup v2), where the system lets
//     the program make one under its own group (the superuser's, a group
//     the system hands over to its user, as a desktop's application scope
//     is): a process leaves it only by moving itself out. One that still
//     holds a process stuck in the kernel when the keeper ends stays, empty
//     once the system lets the process go.
// What cannot be known: a process that left the session, cleared its
// environment and closed every descriptor it was given, in a run that has
// no control group of its own (no cgroup v2 hierarchy mounted, one mounted
// read-only as in many containers, or a program's group that is not its
// user's, as a terminal's login session is), is no longer told from any
// other process of its user once the program and its keeper are killed
// together (the whole session killed, both killed for memory): it goes on
// until it ends by itself. The program killed alone still has its keeper
// end such a process, which comes back to the keeper as its subreaper.
#pragma once
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace dorv::sys {

// Where a command file's output goes: to the program's own output, or into a
// pipe that the program reads (a console window shows it).
enum class CommandOutput { Program, Pipe };

class CommandRun {
 public:
  // Starts "/bin/sh <name>" in `folder` under its keeper and returns at
  // once; null when the command file is not there or could not be started.
  static std::shared_ptr<CommandRun> start(const std::filesystem::path& folder, const std::wstring& name,
                                           CommandOutput output);
  // Leaves the run going: it still ends with the program, or with stop().
  ~CommandRun();
  CommandRun(const CommandRun&) = delete;
  CommandRun& operator=(const CommandRun&) = delete;

  // True until the command file and every process it started have ended.
  bool running() const;
  // The run's process group (and session): the keeper's process number.
  int group() const { return keeper_; }
  // The read end of the output pipe (CommandOutput::Pipe), -1 otherwise.
  int output() const { return output_; }
  // Asks the run to end: a hang-up to the command file and all it started,
  // a kill for what has not ended a few seconds later. Returns at once.
  void stop();
  // Waits up to `limit` for the run to end; true when it has.
  bool wait_for_end(std::chrono::milliseconds limit) const;

  struct State;

 private:
  CommandRun(int keeper, int output, std::shared_ptr<State> state);
  int keeper_;
  int output_;
  std::shared_ptr<State> state_;
};

// How long a run that is asked to end has for its own clean-up (a command
// file removes its flag, empties an answer it did not finish) before what is
// left of it is killed.
inline constexpr std::chrono::seconds kCommandRunGrace{2};
// How long a process that has been killed is waited for before it is taken
// for one stuck in the kernel and left to the system.
inline constexpr std::chrono::seconds kCommandRunKillWait{5};

}  // namespace dorv::sys
