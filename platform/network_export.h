// An export of a network beside the program: its network file X.ko2 with
// its scheme X.kms and drawing X.dwg, which netexport puts in place together
// as one save. Whoever reads or clears an export finishes first one that was
// cut while its files were put in place (storage/saves_of_files.h), so that
// the network file of one export is never taken with the scheme of another.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace dorv::sys {

// Finishes a cut export of the network file `network_file` (X.ko2, the
// path on this machine): the sentence for the user when it cannot be
// finished (its journal stays, and so do its files), nothing when the
// export's files are whole.
std::optional<std::wstring> finish_cut_export(const std::filesystem::path& network_file);

}  // namespace dorv::sys
