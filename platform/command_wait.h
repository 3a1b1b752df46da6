// The handshake with a solver command file: the caller creates a flag file,
// the command file is started without waiting, and the program pauses one
// second at a time, keeping the window alive, until the command file has
// ended (with everything it started, but for a process stuck in the kernel
// past the keeper's bound: command_run.h). Only then is the flag looked at:
// gone, the command file did its work; still there, it ended without it.
// The flag's removal alone ends no wait, for another run's solver may remove
// it (one that outlived an earlier program in the same folder); the command
// file's own end belongs to this run alone. A command file that could not be
// started ends the wait too.
//
// While such a wait is on, the host's one-second pause ends as soon as the
// command file has ended (command_wait_may_end), so that a quick solver's
// results are not held back for the rest of a second.
#pragma once
#include <filesystem>
#include <functional>
#include <string>

namespace dorv::ui {

enum class CommandWaitEnd {
  FlagRemoved,    // the command file ended and had removed the flag: it did its work
  NotStarted,     // the command file could not be started
  EndedWithFlag,  // the command file ended without removing the flag
};

// What the wait needs of the platform; an empty member takes the host's own
// (the one-second wait for the pause).
struct CommandFileCalls {
  std::function<bool(const std::wstring& name)> start;  // starts the command file, false when it could not
  std::function<bool()> running;                        // false once the command file has ended
  std::function<void()> pause;                          // the pause between looks at the command file
};

// Starts `command` in `folder`, waits until it has ended, and tells by
// `flag` how it ended.
CommandWaitEnd run_command_file_to_its_end(const std::filesystem::path& folder, const std::wstring& command,
                                           const std::filesystem::path& flag, const CommandFileCalls& calls = {});

// True while a wait of run_command_file_to_its_end is on and its next look
// would end it: the command file has ended. False outside such a wait. The
// hosts' one-second pause returns as soon as this holds.
bool command_wait_may_end();

}  // namespace dorv::ui
