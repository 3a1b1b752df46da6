// The atomic save of one file: the one way the programs save a file they
// keep. The new contents go to a temporary file in the target's own folder
// (so that the final rename stays on one file system), are flushed to the
// disk, and the temporary file is renamed over the target; then the folder
// itself is flushed so that the rename survives a power cut. At every moment
// the target is either the old or the complete new file, and a failed save
// leaves nothing behind. Several files saved as one: storage/save_set.h.
#pragma once
#include <filesystem>
#include <functional>
#include <string_view>

#include "text/fileerror.h"

namespace dorv {

// Every file that a save makes for itself, a temporary file beside its
// target or a journal, has a name that begins with this: hidden, matched by
// no pattern of a stored file, and apart from anything else in a folder.
// A recovery takes no other file for one of its own.
inline constexpr std::string_view kSaveFilePrefix = ".dorv-";

// The safe save of every file the programs keep. The target keeps its
// permissions, and every user may read it whatever the umask; a failed save removes its temporary file and throws FileError
// naming the target. A target that is a symbolic link in its own folder
// stays one: the file it names is replaced.
void write_bytes_atomic(const std::filesystem::path& path, std::string_view bytes);
// The same replacement without the flushes to the disk, for the working
// files one program hands the next during a run: a reader sees the old or the
// whole new file, but the file need not outlive a power cut, and a flush
// would cost a wait for the disk on every run.
void replace_bytes(const std::filesystem::path& path, std::string_view bytes);
// The same with the contents handed over part by part: produce gives each
// part in turn to put, so that a large file is never held whole.
using ByteSink = std::function<void(std::string_view part)>;
void replace_bytes_in_parts(const std::filesystem::path& path, const std::function<void(const ByteSink& put)>& produce);
// A copy made with the safe save.
void copy_file_atomic(const std::filesystem::path& from, const std::filesystem::path& to);

// ---- the steps the save of several files shares with the save of one

// Writes every byte to an open file; false, with errno set, when it could not.
bool write_all(int fd, std::string_view bytes);
// A temporary file's name: the prefix, the target's name, ".tmp" and a
// number of up to six digits (".dorv-1in.prr.tmp123456").
bool temporary_file_name(std::string_view name);
// The new content written into a temporary file beside the target, flushed
// and closed; `target` is the file the rename will replace (the end of a
// link in its folder). Throws FileError naming `path`.
void write_temporary(const std::filesystem::path& path, std::string_view bytes, std::filesystem::path& target,
                     std::filesystem::path& temporary);
// The same with the new content handed over part by part.
void write_temporary_in_parts(const std::filesystem::path& path,
                              const std::function<void(const ByteSink& put)>& produce, std::filesystem::path& target,
                              std::filesystem::path& temporary);
// Flushes a folder's entries; 0 or the errno of the failure. File systems
// that cannot flush a folder say so with EINVAL; that is no failure.
int sync_folder(const std::filesystem::path& folder);

}  // namespace dorv
