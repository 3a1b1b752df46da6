// The folders the program makes where several users work (a shared
// register's perform, the computer's all-users folder and its mirror, the
// program folder's own): each is as open to the users as the folder it lies
// in, whatever its maker's umask, so that whoever may use that folder may
// read, replace and remove what another user stored in this one.
//
// A file is replaced by a rename over it and removed by an unlink, a lock
// taken over the same way (storage/lock_file.h): each needs the folder's
// write right alone, never the file's. So a folder takes the permission bits
// of the folder it lies in (its group, where that folder passes its group
// on, comes with it), but never its sticky bit, under which only a file's
// owner may rename or remove it: one user's save could not replace a file
// another user stored, nor take over the lock another user's crash left.
#pragma once
#include <filesystem>

namespace dorv {

// Makes the folder, with the bits of the folder it lies in. 0, or the errno
// of the failure (EEXIST where something stands at its name). Bits that the
// file system will not take (a share that keeps its own) are left as made.
int make_shared_folder(const std::filesystem::path& folder);

// A folder that its owner's umask made narrower than make_shared_folder
// would (by an earlier version): opened as wide, by its owner (nobody else
// may change its bits). Only a folder whose bits are still just what its
// owner's umask gives a new folder there is taken for one so made; bits
// someone chose since are kept, and none is ever taken away.
void widen_shared_folder(const std::filesystem::path& folder);

}  // namespace dorv
