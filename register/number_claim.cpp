#include "register/number_claim.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "platform/files.h"
#include "register/fileops.h"
#include "storage/line_file.h"
#include "text/codepage.h"
#include "text/strings.h"

namespace dorv::reg {
namespace fs = std::filesystem;

namespace {

// The file a claim created, as the note keeps it: its place on the disk and
// the identity of the file itself, so that a file made anew at that name
// (by hand, by another workstation once this one's was gone) is never taken
// for it. The file is known by its inode at that place: the device number
// of a shared folder changes with every mount of the share (a crash is
// often followed by a restart), its inode numbers do not.
struct Claim {
  fs::path file;
  ino_t inode = 0;
};

std::string note_text(const Claim& claim) {
  std::ostringstream out;
  out << claim.file.string() << '\n' << claim.inode << '\n';
  return out.str();
}

std::optional<Claim> read_note() {
  const auto bytes = try_read_bytes(sys::resolve(kClaimNoteFile));
  if (!bytes) return std::nullopt;
  std::istringstream in(*bytes);
  Claim claim;
  std::string file;
  if (!std::getline(in, file) || file.empty() || !(in >> claim.inode)) return std::nullopt;
  claim.file = file;
  return claim;
}

void drop_note() { delete_quietly(kClaimNoteFile); }

}  // namespace

bool claim_number(Modul1::RegisterState& state, const std::wstring& input_path) {
  if (!sys::create_new(input_path)) return false;
  const fs::path file = fs::absolute(sys::resolve(input_path)).lexically_normal();
  struct stat st {};
  try {
    if (::stat(file.c_str(), &st) != 0) throw FileError(file, FileError::Step::Find, errno);
    write_bytes_atomic(sys::resolve(kClaimNoteFile), note_text({file, st.st_ino}));
  } catch (const FileError&) {
    ::unlink(file.c_str());
    throw;
  }
  state.ClaimedInputPath = input_path;
  return true;
}

void claim_kept(Modul1::RegisterState& state) {
  state.ClaimedInputPath.clear();
  drop_note();
}

void release_claimed_number(Modul1::RegisterState& state) {
  if (state.ClaimedInputPath.empty()) return;
  if (sys::file_exists(state.ClaimedInputPath) && !nonempty_file(state.ClaimedInputPath))
    delete_quietly(state.ClaimedInputPath);
  state.ClaimedInputPath.clear();
  drop_note();
}

void give_back_number_of_a_cut_run() {
  const auto claim = read_note();
  if (claim) {
    struct stat st {};
    if (::lstat(claim->file.c_str(), &st) == 0) {
      // Its own empty file alone: a calculation stored under the number
      // (the recovery may have just put it in place) keeps it.
      if (S_ISREG(st.st_mode) && st.st_size == 0 && st.st_ino == claim->inode &&
          ::unlink(claim->file.c_str()) != 0)
        return;  // the note stays for the next start
    } else {
      // A shared folder out of reach today: the note waits for a start that
      // reaches it.
      std::error_code ec;
      if (errno != ENOENT || !fs::is_directory(claim->file.parent_path(), ec)) return;
    }
  }
  drop_note();
}

}  // namespace dorv::reg
