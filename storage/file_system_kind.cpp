#include "storage/file_system_kind.h"

#include <sys/vfs.h>

namespace dorv {

namespace {

// File system magic numbers (statfs f_type).
constexpr unsigned long kLocalFileSystems[] = {
    0xEF53,      // ext2, ext3, ext4
    0x58465342,  // xfs
    0x9123683E,  // btrfs
    0x01021994,  // tmpfs
    0x858458F6,  // ramfs
    0xF2F52010,  // f2fs
    0x794C7630,  // overlayfs
    0x2FC12FC1,  // zfs
    0x52654973,  // reiserfs
    0x3153464A,  // jfs
    0xCA451A4E,  // bcachefs
    0x3434,      // nilfs2
    0x4D44,      // vfat, msdos
    0x2011BAB0,  // exfat
    0x7366746E,  // ntfs3
    0x482B,      // hfs+
    0x15013346,  // udf
    0xF15F,      // ecryptfs (over a local one)
};
constexpr unsigned long kFuse = 0x65735546;

constexpr unsigned long kSmbFileSystems[] = {
    0xFF534D42,  // cifs
    0xFE534D42,  // smb2
    0x517B,      // smbfs
};

FileSystemKind kind_of(const struct statfs& st) {
  const auto type = static_cast<unsigned long>(st.f_type) & 0xFFFFFFFFUL;
  FileSystemKind kind;
  for (unsigned long local : kLocalFileSystems) kind.local = kind.local || type == local;
  for (unsigned long smb : kSmbFileSystems) kind.locks_bar_reading = kind.locks_bar_reading || type == smb;
  kind.inode_numbers_hold = type != kFuse && !kind.locks_bar_reading;
  return kind;
}

}  // namespace

FileSystemKind file_system_of(int fd) {
  struct statfs st {};
  return ::fstatfs(fd, &st) == 0 ? kind_of(st) : FileSystemKind{};
}

FileSystemKind file_system_of(const std::filesystem::path& folder) {
  struct statfs st {};
  return ::statfs(folder.c_str(), &st) == 0 ? kind_of(st) : FileSystemKind{};
}

}  // namespace dorv
