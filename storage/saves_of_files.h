// The saves that a crash cut short of some files of one folder, finished or
// undone on their own, apart from anything else the folder holds: for a
// program that saves its files there as one set (storage/save_set.h) without
// the register's locks, and for whoever reads those files, so that a reader
// never meets some of them new and some old. A network export, its network
// file with its scheme, is such a set; the program folder it may be written
// into also holds the working files, and a folder of exports holds others.
//
// Of the folder's save journals, those that name one of the files decide:
//   a set of this folder alone whose journal stands is decided: its files are
//     put in place (those renamed before the cut hold its content by size and
//     digest) and its journal goes;
//   a journal that does not read whole may name any of them, and a set that
//     reaches into other folders belongs to the recovery of those folders
//     (storage/save_recovery.h, under the register's locks): either stays, and
//     is told, with the temporaries it may need.
// Then every temporary of one of the files that no journal left standing
// names is removed (a set cut before it was decided never happened), and so
// is a journal's temporary whose journal is not there (one cut while it was
// written). A save of these files that runs at the same moment may so lose
// its temporaries: it fails, and its files stay as they were; never does a
// reader meet them mixed. Nothing else of the folder is changed.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "text/fileerror.h"

namespace dorv {

// A cut save of the files that cannot be finished: its journal, and why (the
// error of the step that failed; a journal that does not read whole is told as
// a file that cannot be read; a set that reaches into other folders, as a file
// another program holds).
struct CutSave {
  std::filesystem::path journal;
  FileError error;
};

// Finishes or undoes the cut saves of `names` (plain file names) in `folder`;
// the first that cannot be finished, which stays, nothing when none.
std::optional<CutSave> finish_cut_saves_of(const std::filesystem::path& folder, const std::vector<std::string>& names);

}  // namespace dorv
