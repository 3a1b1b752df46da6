// The link rule: a symbolic link among the program's files is followed only
// while it stays in the folder it lies in. Another user of a shared folder
// could plant one among the stored files to make a save replace, or a read
// take in, a file elsewhere; such a link is refused for reading and writing
// alike, naming the file (kLinkLeavesFolder).
#pragma once
#include <sys/types.h>

#include <filesystem>

#include "text/fileerror.h"

namespace dorv {

// The file a name stands for: the name itself, or the end of its chain of
// links in the same folder. Throws FileError (kLinkLeavesFolder, or ELOOP
// for a chain too long to be anything but a loop).
std::filesystem::path file_in_its_folder(const std::filesystem::path& path, FileError::Step step);

// Opens a file for reading as the rule lets it be followed, in one go with
// the check: the file is opened by its name in its folder without following
// a link, and a link is followed, one step at a time, only to a name in the
// same folder. So the file checked is the file read, however the names are
// changed meanwhile. The folder needs only the right to be entered, not to
// be listed. Only a plain file is opened: a folder, a named pipe, a device
// or a socket is refused without being opened. The open descriptor, or
// FileError: Step::Find when there is no such file, kLinkLeavesFolder,
// ELOOP, EISDIR (also for a name that ends in a folder: "/", "dir/", "."),
// kIsPipe, kIsDevice, kIsSocket, kNoFileName, or the reason of the failed
// open.
int open_in_its_folder(const std::filesystem::path& path, FileError::Step step);

// 0 for a plain file of this mode; else the reason it is no file to read or
// lock: EISDIR, kIsPipe, kIsDevice or kIsSocket.
int no_file_to_read(mode_t mode);

}  // namespace dorv
