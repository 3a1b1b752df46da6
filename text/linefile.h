// Line-oriented text files: every file of the program is read and written as
// lines in one code page (windows-1251 for the desktop program, 866 for what
// the console solvers write). Lines are written with CR LF; readers accept
// CR LF, LF alone and CR alone, and a missing line end after the last line.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/codepage.h"
#include "text/fileerror.h"

namespace dorv {

// Every file is read whole, and no file of the desktop program comes near
// this size (the largest, a report of a very large network, holds a few
// megabytes). A larger one, a damaged or planted file or a sparse file of
// absurd size, is refused by name ("файл слишком велик", EFBIG) instead of
// asking for memory it could never fill; a caller that knows its file to be
// smaller passes its own bound.
inline constexpr std::size_t kLargestFileBytes = std::size_t{64} << 20;

// A symbolic link is followed only while it stays in the folder it lies in:
// another user of a shared folder could plant one among the stored files to
// make a save replace, or a read take in, a file elsewhere. Such a link is
// refused for reading and writing alike, naming the file
// (kLinkLeavesFolder). The file a name stands for: the name itself, or the
// end of its chain of links in the same folder.
std::filesystem::path file_in_its_folder(const std::filesystem::path& path, FileError::Step step);

std::string read_bytes(const std::filesystem::path& path,
                       std::size_t limit = kLargestFileBytes);  // throws FileError
// Nothing when the file is missing or cannot be read.
std::optional<std::string> try_read_bytes(const std::filesystem::path& path, std::size_t limit = kLargestFileBytes);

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

// Nothing when the file is missing; FileError when it exists but cannot be read.
std::optional<std::string> read_bytes_if_exists(const std::filesystem::path& path,
                                                std::size_t limit = kLargestFileBytes);
// Writes in place, truncating: for working files that only live during a run.
void write_bytes(const std::filesystem::path& path, std::string_view bytes);  // throws FileError

// The safe save of every file the programs keep: a temporary file in the
// target's folder (named with kSaveFilePrefix of text/safesave.h, so that a
// recovery after a crash knows it for one), written and flushed to the
// disk, renamed over the target, the folder flushed. The target is at every
// moment either the old or the complete new file and keeps its permissions;
// a failed save removes its temporary file and throws FileError naming the
// target. A target that is a symbolic link in its own folder stays one: the
// file it names is replaced.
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

// A text as one line: each line break inside it (CR LF, CR or LF) becomes
// one blank. One-line fields take their text through it, and the writers
// below put every line through it, so that no item, whatever it came from,
// adds a line to a file that is read line by line.
std::wstring one_line_text(std::wstring_view text);

// Splits decoded text at CR LF, LF or CR. A final line end does not start a
// further (empty) line; an empty text has no lines.
std::vector<std::wstring> split_lines(std::wstring_view text);
// Joins lines, each as one line (above) followed by CR LF.
std::wstring join_lines(const std::vector<std::wstring>& lines);

std::vector<std::wstring> read_lines(const std::filesystem::path& path, CodePage cp = CodePage::Cp1251);
std::optional<std::vector<std::wstring>> try_read_lines(const std::filesystem::path& path,
                                                        CodePage cp = CodePage::Cp1251);
void write_lines(const std::filesystem::path& path, const std::vector<std::wstring>& lines,
                 CodePage cp = CodePage::Cp1251);
void write_lines_atomic(const std::filesystem::path& path, const std::vector<std::wstring>& lines,
                        CodePage cp = CodePage::Cp1251);

// Sequential reading, one line at a time, for files read line by line.
class LineReader {
 public:
  explicit LineReader(const std::filesystem::path& path, CodePage cp = CodePage::Cp1251);  // throws FileError
  bool eof() const { return next_ >= lines_.size(); }
  // Reads the next line; at the end of the file returns false and leaves line empty.
  bool read(std::wstring& line);
  // The next line, or empty text at the end of the file.
  std::wstring next();
  std::size_t line_number() const { return next_; }  // lines read so far

 private:
  std::vector<std::wstring> lines_;
  std::size_t next_ = 0;
};

// Sequential writing. The file is created (or truncated, or appended to) when
// the writer is made and is complete on close() or destruction.
class LineWriter {
 public:
  enum class Mode { Truncate, Append };
  explicit LineWriter(const std::filesystem::path& path, CodePage cp = CodePage::Cp1251,
                      Mode mode = Mode::Truncate);  // throws FileError
  ~LineWriter();
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  void write_line(std::wstring_view line);  // text followed by CR LF
  void write(std::wstring_view text);       // text alone, as one line
  void close();                             // throws FileError when the data could not be written

 private:
  std::filesystem::path path_;
  CodePage cp_;
  std::string pending_;
  bool open_ = true;
};

}  // namespace dorv
