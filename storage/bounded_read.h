// Bounded reading: every file of the programs is read whole, and no more of
// it than the reader can hold.
#pragma once
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "text/fileerror.h"

namespace dorv {

// No file of the desktop program comes near this size (the largest, a
// report of a very large network, holds a few megabytes). A larger one, a
// damaged or planted file or a sparse file of absurd size, is refused by
// name ("файл слишком велик", EFBIG) instead of asking for memory it could
// never fill; a caller that knows its file to be smaller passes its own
// bound.
inline constexpr std::size_t kLargestFileBytes = std::size_t{64} << 20;

std::string read_bytes(const std::filesystem::path& path,
                       std::size_t limit = kLargestFileBytes);  // throws FileError
// Nothing when the file is missing or cannot be read.
std::optional<std::string> try_read_bytes(const std::filesystem::path& path, std::size_t limit = kLargestFileBytes);
// Nothing when the file is missing; FileError when it exists but cannot be read.
std::optional<std::string> read_bytes_if_exists(const std::filesystem::path& path,
                                                std::size_t limit = kLargestFileBytes);

// A whole file read in one call of its size into a buffer that is not
// cleared first: for a large file, clearing the fresh memory costs about as
// much as the read itself.
struct FileBytes {
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
  std::string_view view() const { return {data.get(), size}; }
};
std::optional<FileBytes> try_read_file(const std::filesystem::path& path, std::size_t limit = kLargestFileBytes);

// The same read for a file that a program takes in as its work, with the
// reason when it cannot be had: FileError with Step::Find when the file does
// not exist, else with Step::Read and the cause (EFBIG past `limit`,
// kLinkLeavesFolder, EISDIR, EACCES ...).
FileBytes read_file_bytes(const std::filesystem::path& path, std::size_t limit);  // throws FileError

// The memory a program can hold: the computer's, within the limits set on
// the process. The solvers' inputs are no files of the desktop program: a
// network's problem grows with the network, and a solver takes in what it
// can hold rather than kLargestFileBytes.
std::size_t memory_a_program_can_hold();

}  // namespace dorv
