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

// The boots this computer has run in, as far as its users took locks in
// them. Each user keeps a record of his own in /var/tmp, on this computer's
// own disk and kept across restarts: the folder "dorv-boots-<uid>", his,
// written by him alone and read by every user, with a file per boot, named
// by it, whose time is when he last took a lock in that boot. A boot is
// never shared by another computer, not even by one made from this one's
// image, which carries only the boots from before the imaging: a lock of
// one of these boots, taken no later than the time its file gives, was
// taken by this computer before a restart, where it names this computer's
// machine identity (a computer whose /var/tmp was copied from another's
// holds that one's boots: lock_file.h).
//
// Nothing another user can make counts: a record folder or a boot's file
// that is not its user's own (another user made it first at that name), a
// link, anything but a folder or a file, a folder on a share, a time still
// to come; nor /var/tmp itself, where another than root and the user may
// move what is in it. Nobody keeps a user from his record by making
// something at its name first: the user then keeps it under a name of his
// own beside it ("dorv-boots-<uid>.<16 hex digits>", which nobody can
// foresee), where every user finds it by its owner. A boot that a user's
// record does not hold: that user tells nothing of it. Each user keeps his
// latest 64 boots.
//
// Called by a taker with the time its text gives, seconds since 1970, once
// that text is made: the record of the user it runs as is then no older
// than any lock he took in this boot.
void record_this_boot(long long taken_at);
// When `user` last took a lock in `boot` on this computer, as his own
// record tells it, seconds since 1970; nothing when it does not tell.
std::optional<long long> boot_last_seen(std::string_view boot, unsigned user);
// The folder the records are kept in, in place of /var/tmp; set by the
// tests to one of their own.
inline std::filesystem::path boot_record_folder_for_tests;

}  // namespace dorv
