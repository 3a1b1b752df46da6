/*
 * Reads and checks the network data file and its export. convert_export strips an export's header,
 * and check_network_data walks the sections in order, returning the first fault as a message or an
 * empty one on success. The readers take what follows "#####4", and upgrade_layout rewrites the
 * older layout line by line.
 */
#include "arbmodel/network_file.h"

#include <algorithm>
#include <cmath>

#include "arbmodel/cells.h"
#include "text/numtext.h"
#include "text/strings.h"

namespace dorv::arb {

// A first line beginning with "#####" marks the three-line header: line two, with its points
// erased, gives the version, and the body starts at the fourth line. A two-line file of this kind
// gives header_lines 2 and an empty body. Any other file is all body, with no version.
ConvertedExport convert_export(const std::vector<std::wstring>& lines) {
  ConvertedExport out;
  std::size_t first = 0;
  if (!lines.empty() && starts_with(lines[0], L"#####")) {
    std::wstring version = lines.size() > 1 ? lines[1] : std::wstring();
    std::erase(version, L'.');
    out.data_version = num_value(version);
    first = 3;
    out.header_lines = std::min(first, lines.size());
  }
  if (first < lines.size()) out.body.assign(lines.begin() + static_cast<std::ptrdiff_t>(first), lines.end());
  return out;
}

namespace {

// A field is whole when it starts with a number and that number, written back by num_text_trim,
// equals the field with any leading plus dropped.
bool is_whole(const std::wstring& f) {
  return starts_with_number(f) && num_text_trim(num_value(f)) == (f[0] == L'+' ? f.substr(1) : f);
}

// Whether a line of `fields` fields holds `count` groups of `group` fields
// after its first four. The count is compared as read, before any
// arithmetic: a count near the largest whole numbers must not wrap.
bool holds_groups(std::size_t fields, double count, std::size_t group) {
  // Example: 9 fields with groups of 2 leave (9-4)/2 = 2 groups, so a count of 2 passes and a
  // count of 3 fails.
  return fields >= 4 && count <= static_cast<double>((fields - 4) / group);
}

}  // namespace

std::wstring check_network_data(const std::vector<std::wstring>& lines, std::size_t lines_before) {
  auto at_line = [&](std::size_t i) { return L" (строка " + std::to_wstring(lines_before + i + 1) + L")"; };
  if (lines.empty()) return L"файл пуст";
  // The head lines are texts the user typed, each read whole.
  for (std::size_t i = kHeadLines; i < lines.size(); ++i)
    if (lines[i].size() > kLongestNetworkLine)
      return L"строка длиннее " + std::to_wstring(kLongestNetworkLine) + L" знаков" + at_line(i);
  if (lines.size() <= kHeadLines || trim(lines[kHeadLines]) != L"#####1")
    return L"нет 15 строк исходных данных и строки #####1 за ними";
  std::size_t i = kHeadLines + 1;
  std::size_t network_lines = 0;
  // network_lines counts the solver's header line too, so at least two lines must stand before
  // "#####2" for the network to have a node.
  for (; i < lines.size() && !contains(lines[i], L"#####2"); ++i, ++network_lines) {
    if (network_lines == 0) continue;  // the solver's header line
    const auto f = blank_fields(lines[i]);
    if (f.empty()) return L"пустая строка в описании расчетной сети" + at_line(i);
    if (f.size() < 4 || !is_whole(f[0]) || !is_whole(f[3]) || num_value(f[3]) < 0)
      return L"неполная строка узла расчетной сети" + at_line(i);
    if (!holds_groups(f.size(), num_value(f[3]), 2))
      return L"у узла " + f[0] + L" расчетной сети не хватает связей" + at_line(i);
  }
  if (i == lines.size()) return L"нет строки #####2";
  if (network_lines < 2) return L"в расчетной сети нет узлов";
  // Example: "#####2" at index 19 gives lists 20, so "#####3" must stand at 24, and a "#####4" at
  // 30 leaves 5 node rows from index 25.
  const std::size_t lists = i + 1;
  if (lists + 4 >= lines.size() || trim(lines[lists + 4]) != L"#####3")
    return L"после строки #####2 нет четырех перечней узлов и строки #####3";
  std::size_t nodes_end = lists + 5;
  while (nodes_end < lines.size() && trim(lines[nodes_end]) != L"#####4") ++nodes_end;
  if (nodes_end == lines.size()) return L"нет строки #####4";
  const std::size_t node_count = nodes_end - (lists + 5);
  if (node_count == 0) return L"нет ни одного узла схемы";
  for (std::size_t r = lists + 5; r < nodes_end; ++r) {
    const auto f = blank_fields(lines[r]);
    if (f.size() < 4) return L"неполная строка узла схемы" + at_line(r);
    const double pipes = num_value(f[3]);
    // The negated test also refuses a count that reads as NaN.
    if (!(pipes >= 0) || pipes != std::floor(pipes)) return L"неверное число труб узла " + f[0] + at_line(r);
    if (!holds_groups(f.size(), pipes, 3)) return L"у узла " + f[0] + L" не хватает данных труб" + at_line(r);
    for (std::size_t j = 0; j < static_cast<std::size_t>(pipes); ++j) {
      const double other = num_value(f[4 + 3 * j]);
      if (other < 1 || other > static_cast<double>(node_count) || other != std::floor(other))
        return L"труба узла " + f[0] + L" ведет к несуществующему узлу" + at_line(r);
    }
  }
  // Only the first node list is checked against the node rows, from its second field on.
  const auto outlets = blank_fields(lines[lists]);
  for (std::size_t k = 1; k < outlets.size(); ++k) {
    const double row = num_value(outlets[k]);
    if (row < 1 || row > static_cast<double>(node_count))
      return L"ороситель " + outlets[k] + L" не является узлом схемы" + at_line(lists);
  }
  return L"";
}

// Appending "#####4" makes the full check demand every section before it.
std::wstring check_record_without_results(const std::vector<std::wstring>& lines, bool ends_with_line_end) {
  if (lines.empty()) return L"файл пуст";
  if (!ends_with_line_end) return L"файл оборван";
  std::vector<std::wstring> whole = lines;
  whole.emplace_back(L"#####4");
  return check_network_data(whole);
}

ControlSection read_export_results(const std::vector<std::wstring>& lines) {
  ControlSection c;
  // Every line equal to "#####4" is read, so the last such block decides the result.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != L"#####4") continue;
    auto take = [&](std::size_t k) {
      const std::wstring v = k < lines.size() ? lines[k] : std::wstring();
      return v == L"nil" ? std::wstring() : v;
    };
    c.start = take(i + 1);
    c.end = take(i + 2);
  }
  return c;
}

std::optional<StoredResults> read_stored_results(const std::vector<std::wstring>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!contains(lines[i], L"#####4")) continue;
    StoredResults out;
    out.lines.resize(5);
    // Example: "#####4" with only three lines after it gives present 3, with lines[3] and lines[4]
    // left empty.
    for (std::size_t k = 0; k < 5 && i + 1 + k < lines.size(); ++k) out.lines[k] = lines[i + 1 + k], ++out.present;
    return out;
  }
  return std::nullopt;
}

std::vector<std::wstring> upgrade_layout(const std::vector<std::wstring>& lines) {
  std::vector<std::wstring> out;
  std::size_t i = 0;
  // Only the first 13 lines are rewritten. A "#####1" as the 13th line gets three empty lines
  // before it, which makes 15 head lines.
  for (; i < lines.size() && i < 13; ++i) {
    std::wstring line = lines[i];
    if (contains(line, L"ГОСТ")) {
      const std::size_t at = line.find(L"ГОСТ 10704-76");
      if (at != std::wstring::npos) line.replace(at, 13, L"ГОСТ 10704-91");
    }
    if (trim(line) == L"#####1") out.insert(out.end(), 3, std::wstring());
    out.push_back(line);
  }
  for (; i < lines.size(); ++i) {
    out.push_back(lines[i]);
    if (trim(lines[i]) != L"#####2") continue;
    // The three lines after "#####2" are copied; when "#####3" comes next, an empty line is added
    // as the fourth list.
    for (std::size_t k = 1; k <= 3 && i + 1 < lines.size(); ++k) out.push_back(lines[++i]);
    if (i + 1 < lines.size() && trim(lines[i + 1]) == L"#####3") out.emplace_back();
  }
  return out;
}

}  // namespace dorv::arb
