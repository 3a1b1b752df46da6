// One file of an export, written a line at a time (windows-1251, CR LF)
// under a temporary name beside its target and put in its place only once
// the whole export is written. A file not put in place is removed when it
// is dropped, so that a run ended by a mistake in the description, a failed
// write or a lack of memory leaves no part of an export, and an export
// written before stays as it was.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace dorv::netexport {

class ExportFile {
 public:
  explicit ExportFile(std::filesystem::path target);  // throws FileError
  ~ExportFile();
  ExportFile(const ExportFile&) = delete;
  ExportFile& operator=(const ExportFile&) = delete;

  void put_line(std::wstring_view line);  // throws FileError
  // Every line written and the file closed. Throws FileError.
  void close();
  // The closed file put in the target's place. Throws FileError.
  void put_in_place();
  const std::filesystem::path& target() const { return target_; }

 private:
  void flush();

  std::filesystem::path target_, temporary_;
  int fd_ = -1;
  std::string pending_;
  bool in_place_ = false;
};

}  // namespace dorv::netexport
