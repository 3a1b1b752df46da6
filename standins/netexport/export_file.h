// The files of one export, NAME.ko2 with its scheme NAME.kms and, asked for,
// the empty drawing NAME.dwg, saved as one set (storage/save_set.h): each is
// written a line at a time (windows-1251, CR LF) under a temporary name beside
// its place, and all are put in place together once all are written. A run
// ended by a mistake in the description, a failed write or a lack of memory
// leaves no part of an export, and an export written before stays as it was;
// one cut while it puts its files in place leaves them decided or not at all,
// for the next run into that folder or the next reader of the export to
// finish or undo (storage/saves_of_files.h): nobody meets a network file
// beside the scheme of another export.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "standins/netexport/export.h"
#include "storage/save_set.h"

namespace dorv::netexport {

// The files of the export named `name`, as a reader of it finds them beside
// one another: the network file, its scheme and its drawing.
std::vector<std::string> export_file_names(const std::string& name);

class ExportFiles {
 public:
  // The export named by `stem`: its folder and its files' name.
  explicit ExportFiles(std::filesystem::path stem) : stem_(std::move(stem)) {}

  // One file, NAME and `extension`, of the lines that `lines` hands to its
  // sink in turn, staged beside its place. Throws FileError, DescriptionError
  // for a file larger than the network form reads, and what `lines` throws.
  void write(std::string_view extension, const std::function<void(const LineSink& put)>& lines);
  // Every file written put in place. Throws FileError.
  void put_in_place() { set_.commit(); }
  // A failure of put_in_place came after the export was decided: it is
  // finished by whoever comes next (its files are whole beside their places).
  bool decided() const { return set_.pending(); }

 private:
  std::filesystem::path stem_;
  SaveSet set_;
};

}  // namespace dorv::netexport
