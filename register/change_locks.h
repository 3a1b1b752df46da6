// The locks a change of the stored calculations holds (a save, a deletion,
// a recovery), as the register decides them: the register folder's and the
// mirror's (register/registerlock.h). The mirror is a second copy. Its lock
// file lies in the folder above it, which a user may not be allowed to
// write: a mirror whose lock cannot be had there is left out of the change,
// which then holds the register folder's lock alone and sees the mirror off
// until it is done, so that no part of it reaches the mirror unlocked. A
// mirror's lock that another program holds is waited for and asked about as
// any other.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "register/modul1.h"
#include "register/registerlock.h"
#include "text/fileerror.h"

namespace dorv::reg {

class ChangeLocks {
 public:
  // Throws RegisterBusy when the user gave up waiting, and the FileError of
  // the register folder's lock that cannot be had.
  explicit ChangeLocks(Modul1::RegisterState& state);
  ~ChangeLocks();
  ChangeLocks(const ChangeLocks&) = delete;
  ChangeLocks& operator=(const ChangeLocks&) = delete;

  // Why the mirror is left out of this change; nothing when it is not.
  const std::optional<FileError>& mirror_left_out() const { return why_; }
  // The mirror folder as the user knows it (empty while the mirror is off).
  const std::wstring& mirror_folder() const { return mirror_; }
  // The lock files of these locks that another program took over (a user
  // who judged this workstation gone): what the change writes from then on
  // is no longer covered by them. Empty while all are held.
  std::vector<std::filesystem::path> taken_over() const;

 private:
  Modul1::RegisterState& state_;
  std::wstring mirror_;
  std::optional<FileError> why_;
  std::optional<StorageLock> lock_;
};

}  // namespace dorv::reg
