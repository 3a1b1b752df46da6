// A process of this computer as the kernel tells it (/proc), this boot of
// the computer, and the boots it has run in: what tells a lock's holder and
// a command file's run, still working, from a process that has ended, a
// number given again, or a computer restarted since.
#pragma once
#include <filesystem>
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

// The boots this computer has run in, as far as it took locks in them: a
// file per boot, named by it, whose time is when a lock was last taken in
// that boot, in a folder of this computer's own local disk that every user
// may add to (/var/tmp/dorv-boots, kept across restarts). A boot is never
// shared by another computer, not even by one made from this one's image,
// which carries only the boots from before the imaging: a lock of one of
// these boots, taken no later than this computer last took one in it, was
// taken by this computer before a restart. A folder on a share, a link, a
// record that cannot be written or read: no boot is known, and a holder of
// another boot stays unknown, never dead. At most 64 boots are kept, the
// latest.
//
// Called by a taker with the time its text gives, seconds since 1970, once
// that text is made: the record is then no older than any lock this
// computer took in this boot.
void record_this_boot(long long taken_at);
// When this computer last took a lock in `boot`, seconds since 1970;
// nothing when the boot is not recorded here.
std::optional<long long> boot_last_seen(std::string_view boot);
// The folder of the record; set by the tests to one of their own.
inline std::filesystem::path boot_record_folder_for_tests;

}  // namespace dorv
