// A process of this computer as the kernel tells it (/proc), and this boot
// of the computer: what tells a lock's holder and a command file's run,
// still working, from a process that has ended or a number given again.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace dorv {

struct ProcessStatus {
  long long pid = 0;
  char state = '?';              // 'R', 'S', ...; 'Z' and 'X': ended, not yet reaped
  long long session = 0;
  unsigned long long start = 0;  // when it started, in clock ticks after the boot
  bool ended() const { return state == 'Z' || state == 'X'; }
};

// Nothing when no such process can be seen.
std::optional<ProcessStatus> process_status(long long pid);

// This boot of the computer (36 characters); empty when it cannot be read.
std::string boot_id();
// The text is a boot as boot_id gives it.
bool boot_id_text(std::string_view text);

}  // namespace dorv
