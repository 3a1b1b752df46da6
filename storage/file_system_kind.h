// What a folder's file system does, as far as the program's files depend on
// it: whether its kernel locks reach every process that uses it, whether a
// lock bars reading, whether its inode numbers hold from one computer and
// one mount to the next. Told from the file system's type (statfs).
#pragma once
#include <filesystem>

namespace dorv {

struct FileSystemKind {
  // A local file system of this computer: its kernel locks reach every
  // process that uses it. On a network or FUSE share they may reach only the
  // client that took them (sshfs, SMB with nobrl, NFS with local_lock) or
  // end with a lease, so a free kernel lock there proves nothing.
  bool local = false;
  // SMB: a byte-range lock bars the others from reading the bytes it
  // covers, and flock is such a lock on the whole file.
  bool locks_bar_reading = false;
  // A folder has one inode number on every computer that reaches it and
  // across mounts. The clients of FUSE file systems (sshfs and the like)
  // and of SMB may make their own up.
  bool inode_numbers_hold = false;
};
FileSystemKind file_system_of(int fd);
FileSystemKind file_system_of(const std::filesystem::path& folder);

}  // namespace dorv
