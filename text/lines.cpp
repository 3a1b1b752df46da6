/*
 * Converts between text and lines: split_lines breaks at CR LF, CR or LF, and join_lines ends each
 * line with CR LF after flattening any break inside it into a blank.
 */
#include "text/lines.h"

namespace dorv {

std::vector<std::wstring> split_lines(std::wstring_view text) {
  std::vector<std::wstring> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c != L'\r' && c != L'\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    // CR LF counts as one break, so "a\r\nb" gives two lines, not three.
    if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
    start = i + 1;
  }
  // A last line without a line end is kept; "a\n\n" gives "a" and one empty line.
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

namespace {

void append_one_line(std::wstring& out, std::wstring_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c != L'\r' && c != L'\n') {
      out += c;
      continue;
    }
    out += L' ';
    // CR LF becomes a single blank: "x\r\ny" becomes "x y".
    if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
  }
}

}  // namespace

std::wstring one_line_text(std::wstring_view text) {
  std::wstring out;
  out.reserve(text.size());
  append_one_line(out, text);
  return out;
}

std::wstring join_lines(const std::vector<std::wstring>& lines) {
  std::wstring out;
  for (const auto& l : lines) {
    // A line without a break is copied as it stands.
    if (l.find_first_of(L"\r\n") == std::wstring::npos)
      out += l;
    else
      append_one_line(out, l);
    out += L"\r\n";
  }
  return out;
}

}  // namespace dorv
