// A folder known by an identifier written into it, not by its path or its
// computer's name: a program folder is moved, a share is reached by another
// path, and the all-users mirror has the same path on every computer, whose
// names may be equal (cloned machines, containers).
//
// Two files of the folder hold it:
//   ".dorv-folder.id"    the identifier, 32 hexadecimal digits and a line
//                        end: the file every version of the program reads.
//   ".dorv-folder.made"  where it was made: the identifier, a blank and the
//                        inode number of the folder it was made in ("-"
//                        where the file system makes inode numbers up).
//
// An identifier is the folder's own when its record names it and this
// folder's inode. A copy of a folder (a cloned computer, a program folder or
// a share copied file by file, a folder restored from a backup) carries
// both files but stands at an inode of its own: its identifier is another
// folder's, the folder holds none of its own (existing_folder_id), and it is
// given a fresh one (folder_id) before a journal can name it. A move within
// its file system keeps a folder's inode; a move to another one is a copy.
// Device numbers are never compared: they change with every mount of a share
// and differ between two views of one. Where the file system's client makes
// inode numbers up (FUSE, SMB), the inode tells nothing and is not compared,
// so that computers reaching one share never take it for a copy. A disk
// image cloned byte for byte keeps the inode and so passes for the folder
// itself here: what else tells a copy, and what rests on it, is
// storage/copy_or_original.h.
//
// A lost identifier:
//   - the identifier lost, its record kept: it is the record's, and written
//     again;
//   - an identifier with no record (written by an earlier version) is the
//     folder's own, and its record is written;
//   - an identifier the record does not name, in the record's folder: an
//     earlier version made it anew after a loss; every version knows the
//     folder by it now, and the record follows it;
//   - both lost: the folder holds none, and a new one is made. A journal
//     that names the folder by the lost one still finds it at its path by
//     the journal it holds there (storage/save_set.h).
// The computer's identifier (its all-users folder's) is made from the
// computer's machine identity and the folder's inode, not at random: made
// again for the same folder of the same computer, it is the one it lost,
// and what waits for that computer is not stranded.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace dorv {

inline constexpr std::string_view kFolderIdFile = ".dorv-folder.id";
inline constexpr std::string_view kFolderRecordFile = ".dorv-folder.made";

// The folder's own identifier (32 hexadecimal digits), made and written into
// it when it holds none of its own, with its record; empty when none can be
// written and flushed. The caller holds the lock that covers the folder.
std::string folder_id(const std::filesystem::path& folder);
// The same for the computer's own folder (the all-users folder): a new
// identifier is made from the machine's identity and the folder's inode.
std::string computer_id(const std::filesystem::path& folder);
// The identifier that is the folder's own; empty when it holds none, or
// holds a copied one. Writes nothing.
std::string existing_folder_id(const std::filesystem::path& folder);
// Removes the temporary files that a writing of the folder's identity cut
// short left (".dorv-folder.id.tmp123"); their number. The caller holds the
// lock that covers the folder.
int remove_identity_leftovers(const std::filesystem::path& folder);
// Such files lie in the folder; told from the names alone.
bool identity_leftovers_in(const std::filesystem::path& folder);

}  // namespace dorv
