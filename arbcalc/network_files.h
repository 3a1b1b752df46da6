// The working files of the network form as the form, its import and its
// calculation read and write them: a file that cannot be read is no file, a
// write that fails is false; neither throws. The import reads the export or
// the network data file here and writes what the network model made of it.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "arbmodel/network_import.h"
#include "platform/files.h"
#include "storage/line_file.h"

namespace dorv::arb {

struct NetworkFormTexts;

inline std::optional<std::vector<std::wstring>> read_file_lines(const std::wstring& name) {
  try {
    return try_read_lines(sys::resolve(name));
  } catch (const FileError&) {
    return std::nullopt;
  }
}

inline bool write_file_lines(const std::wstring& name, const std::vector<std::wstring>& lines) {
  try {
    write_lines_atomic(sys::resolve(name), lines);
    return true;
  } catch (const FileError&) {
    return false;
  }
}

// Imports the network data into the form's values `s` and the fields of
// `f`: from the export rezult.ko2 when there is one, which is deleted once
// the network data file holds it, else from the network data file. An export
// cut while its files were put in place is finished first; one that cannot
// be is told, and nothing is imported. The
// values change only when every working file of the import was written; a
// file that cannot be written is told. A damaged file of a calculation
// opened from the register is named by `stored_input_path` (empty
// otherwise).
NetworkImport import_network(Form4State& s, NetworkFormTexts& f, const std::wstring& stored_input_path);

}  // namespace dorv::arb
