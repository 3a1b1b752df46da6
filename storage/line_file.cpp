#include "storage/line_file.h"

#include <cerrno>
#include <fstream>

#include "storage/atomic_file.h"
#include "storage/bounded_read.h"

namespace dorv {
namespace fs = std::filesystem;

void write_bytes(const fs::path& path, std::string_view bytes) {
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw FileError(path, FileError::Step::Create, errno);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw FileError(path, FileError::Step::Write, errno);
}

std::optional<std::vector<std::wstring>> try_read_lines(const fs::path& path, CodePage cp) {
  auto data = try_read_bytes(path);
  if (!data) return std::nullopt;
  return split_lines(decode(*data, cp));
}

std::vector<std::wstring> read_lines(const fs::path& path, CodePage cp) {
  return split_lines(decode(read_bytes(path), cp));
}

void write_lines(const fs::path& path, const std::vector<std::wstring>& lines, CodePage cp) {
  write_bytes(path, encode(join_lines(lines), cp));
}

void write_lines_atomic(const fs::path& path, const std::vector<std::wstring>& lines, CodePage cp) {
  write_bytes_atomic(path, encode(join_lines(lines), cp));
}

LineReader::LineReader(const fs::path& path, CodePage cp) : lines_(read_lines(path, cp)) {}

bool LineReader::read(std::wstring& line) {
  if (eof()) {
    line.clear();
    return false;
  }
  line = lines_[next_++];
  return true;
}

std::wstring LineReader::next() {
  std::wstring line;
  read(line);
  return line;
}

LineWriter::LineWriter(const fs::path& path, CodePage cp, Mode mode) : path_(path), cp_(cp) {
  errno = 0;
  // Create (or truncate) the file at once, as opening a file for output does,
  // so that a file that cannot be written is reported here.
  std::ofstream out(path, std::ios::binary | (mode == Mode::Append ? std::ios::app : std::ios::trunc));
  if (!out) throw FileError(path, FileError::Step::Create, errno);
}

LineWriter::~LineWriter() {
  try {
    close();
  } catch (...) {
    // A destructor must not throw. A writer whose data must be known to be
    // written calls close() itself, which reports the failure.
  }
}

void LineWriter::write_line(std::wstring_view line) {
  write(line);
  pending_ += "\r\n";
}

void LineWriter::write(std::wstring_view text) { pending_ += encode(one_line_text(text), cp_); }

void LineWriter::close() {
  if (!open_) return;
  open_ = false;
  errno = 0;
  std::ofstream out(path_, std::ios::binary | std::ios::app);
  if (!out) throw FileError(path_, FileError::Step::Write, errno);
  out.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
  out.close();
  if (!out) throw FileError(path_, FileError::Step::Write, errno);
  pending_.clear();
}

}  // namespace dorv
