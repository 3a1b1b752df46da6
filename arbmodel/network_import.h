// The import of the network data on lines: the export of the graphics
// application (rezult.ko2) converted into the lines of the network data
// file, its head lines into the form's fields, its tables, the lines of the
// problem file spr.in and the main pipe table. It works on the form's texts
// and values and on the lines its caller read; the lines to write come back
// for the caller to write, and what the form shows of the import besides its
// fields (which rows, the section table, the scheme) and what it tells the
// user come back as values, for the form to show in that order.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "arbmodel/form4_state.h"
#include "arbmodel/network_file.h"

namespace dorv::arb {

struct NetworkFormTexts;

// One message of the import: about a file that cannot be read or written or
// is damaged (shown with the exclamation mark), or a warning about the
// network.
struct ImportMessage {
  std::wstring text;
  bool file_fault = false;
};

// How far an import got, as the form shows it.
struct NetworkImport {
  // Refused before it changed anything (an export that cannot be taken, a
  // working file that cannot be written): the form keeps its fields, its
  // layout, its results and its scheme, and its network data file stands as
  // it was.
  bool left_as_it_was = false;
  // The export was converted: the result captions name the heads by where
  // the control unit sits.
  bool export_converted = false;
  // The head lines were read into the fields: the rows of the outlet groups
  // whose lines (by number, 1 to 15) RowShown marks show, every other row of
  // the groups is hidden, and SectionText replaces the section table.
  bool head_lines_read = false;
  std::array<bool, kHeadLines + 1> RowShown{};
  std::wstring SectionText;
  // The groups the network holds are known: they move up into the rows of
  // the groups it lacks.
  bool groups_stacked = false;
  // The scheme is to be drawn (the form shows it: SchemeShown).
  bool scheme = false;
  // What to tell the user, once the form shows the rest.
  std::vector<ImportMessage> messages;
};

// A refusal before anything changed, with its message about a file.
NetworkImport refused_import(std::wstring text);

// The working file an import starts from: the export when there is one,
// else the network data file. Its lines; nothing when it cannot be read
// (the network data file also when it is missing).
struct ImportSource {
  bool from_export = false;
  std::optional<std::vector<std::wstring>> lines;
};

// The working files an import writes, in this order, each nothing when it
// is not written: the problem without its feed node (spr1.in) for a network
// without a junction, the problem (spr.in), then the network data file when
// an export was converted. The problem file goes first, so that when it
// cannot be written the network data file and the export stay as they were.
struct ImportWrites {
  std::optional<std::vector<std::wstring>> problem_without_feed;
  std::optional<std::vector<std::wstring>> problem;
  std::optional<std::vector<std::wstring>> network;
};

struct NetworkImportLines {
  NetworkImport shown;
  ImportWrites writes;
};

// Imports the network data from `source` into the form's values `s` and the
// fields of `f`. A damaged file of a calculation opened from the register is
// named by `stored_input_path` (empty otherwise). The values it changed
// stand for the import only when every file of `writes` is written; a
// refusal (shown.left_as_it_was) changes nothing and writes nothing.
NetworkImportLines import_network_lines(Form4State& s, NetworkFormTexts& f, const ImportSource& source,
                                        const std::wstring& stored_input_path);

}  // namespace dorv::arb
