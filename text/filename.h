// Plain file names: what the program takes for the name of one file in a
// folder it already knows.
#pragma once
#include <string_view>

namespace dorv {

// A plain file name names one file of the folder it is looked up in and
// nothing else, whatever system reads it: it is valid text, not empty, not
// "." or "..", and holds no folder separator ("\" or "/"), no drive mark
// (":") and no control character (NUL among them). Every name that comes
// from outside the program's own code and is used as a file's name passes
// it first: a name in a folder listing, in the example pack's index, in a
// save journal.
bool plain_file_name(std::wstring_view name);
// The same for a name as the file system holds it: UTF-8, in the shortest
// form of each character.
bool plain_file_name(std::string_view utf8_name);

}  // namespace dorv
