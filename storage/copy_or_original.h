// How a folder is told from a copy of it: the one place that says what a
// copy shares with its original and what it does not.
//
// A copy carries every file of its original, the identifiers written into
// it among them (storage/folder_identity.h). What it does not carry is
// where it stands:
//   - the folder's inode number, where the file system keeps one for good:
//     a copy made file by file, a folder restored from a backup, a move to
//     another file system stand at an inode of their own. A disk image
//     cloned byte for byte keeps every inode number, and the clients of FUSE
//     and SMB shares make them up: there the inode tells nothing;
//   - the computer it is seen from: its host name and the digest of its
//     machine identity (storage/machine_identity.h). A clone keeps the host
//     name until it is renamed, and keeps the machine identity unless it is
//     made anew; computers of one host name (containers, careless naming)
//     and clones that kept both are not told apart by them.
// Device numbers are never compared: they change with every mount of a
// share and differ between two views of one.
//
// So a folder is the one a file names when its identifier and every part of
// its place known on both sides agree; a part unknown on either side tells
// nothing. Where nothing differs (an image clone that kept the host name
// and the machine identity) nothing tells a copy from its original: what
// rests on it is checked by what the folder holds as well
// (storage/save_set.h).
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace dorv {

// Where a folder stands: what a copy of it does not share.
struct Place {
  std::optional<std::uint64_t> inode;  // where the file system keeps inode numbers
  std::string host;                    // the host name of the computer it is seen from
  std::string machine;                 // that computer's identity digest; empty: it has none
};

// The folder's inode number where it tells something: a folder that exists,
// on a file system that keeps inode numbers.
std::optional<std::uint64_t> telling_inode(const std::filesystem::path& folder);
// The folder as this computer sees it.
Place place_of(const std::filesystem::path& folder);
// This computer's host name (empty where it has none).
std::string this_host();

// Two inode numbers tell two folders apart: both known, and different.
bool inodes_differ(std::optional<std::uint64_t> recorded, std::optional<std::uint64_t> now);
// Nothing known on both sides differs: the place recorded is this one, as
// far as anything tells.
bool same_place(const Place& recorded, const Place& now);

}  // namespace dorv
