// Text as lines: a text split at its line ends, lines joined with CR LF,
// and a text made one line. Every file of the programs is read and written
// as lines (storage/line_file.h).
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace dorv {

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

}  // namespace dorv
