// Bounded reading: every file of the programs is read whole, or as it comes
// where its reader parses it piece by piece, and no more of it than the
// reader can hold.
#pragma once
#include <cstddef>
#include <cstdint>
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
// kLinkLeavesFolder, EISDIR, kIsPipe, EACCES ...).
FileBytes read_file_bytes(const std::filesystem::path& path, std::size_t limit);  // throws FileError

// A file that a program takes in as its work, opened as the link rule lets
// it be (only a plain file; the folder need not be listable) and read as it
// comes, for an input that the reader parses piece by piece and need not
// hold whole. Opening it throws FileError as read_file_bytes does.
class InputFile {
 public:
  explicit InputFile(const std::filesystem::path& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // The size the file tells; 0 for one that tells none (some system files).
  std::uintmax_t size() const { return size_; }
  // Up to `room` further bytes into `into`; 0 at the end of the file.
  std::size_t read(char* into, std::size_t room);  // throws FileError
  // Throws FileError(Step::Read) naming this file.
  [[noreturn]] void refuse(int error_number) const;

 private:
  std::filesystem::path path_;
  int fd_;
  std::uintmax_t size_ = 0;
};

// The first `most` bytes of a file taken in as work (all of it when it is
// shorter), and whether they are the whole file: for a file whose format
// holds little, which is judged by its head however large the rest.
struct FileHead {
  FileBytes bytes;
  bool whole = false;
};
FileHead read_file_head(const std::filesystem::path& path, std::size_t most);  // throws FileError

// The memory a program can hold: the computer's, within the limits set on
// the process. The solvers' inputs are no files of the desktop program: a
// network's problem grows with the network, and a solver takes in what it
// can hold rather than kLargestFileBytes.
std::size_t memory_a_program_can_hold();

}  // namespace dorv
