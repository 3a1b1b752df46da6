// A disk that refuses to flush folders, for the tests of what a save does
// when a folder's entries may not outlive a power cut. Every fsync of a test
// program linked with failing_flush.cpp goes through it; the flushes of
// files go on.
#pragma once
#include <sys/types.h>

#include <atomic>

namespace dorv::testing {

// Every folder's flush fails (EIO) while set.
inline std::atomic<bool> every_folder_flush_fails{false};
// The flush of the folder of this inode fails (EIO); none while 0.
inline std::atomic<ino_t> folder_whose_flush_fails{0};

}  // namespace dorv::testing
