/*
 * Reads and writes catalog files of three-line records (id, contract, object) stored in
 * Windows-1251, resolving each name through sys::resolve. replace_record and remove_record read
 * the whole catalog, match ids after trimming, and write it back atomically. Also derives
 * calculation numbers from record ids and from stored file names.
 */
#include "register/catalog.h"

#include <algorithm>

#include "platform/files.h"
#include "text/codepage.h"
#include "storage/line_file.h"
#include "text/number.h"
#include "text/numtext.h"
#include "text/strings.h"

namespace dorv::reg {

std::vector<CatalogRecord> parse_catalog(const std::vector<std::wstring>& lines) {
  std::vector<CatalogRecord> records;
  std::size_t i = 0;
  while (i < lines.size()) {
    // Blank lines are skipped only where a record would start; a blank contract or object line
    // inside a record is kept.
    if (trim(lines[i]).empty()) {
      ++i;
      continue;
    }
    CatalogRecord r;
    r.id = lines[i++];
    // A short last record keeps its missing fields empty.
    if (i < lines.size()) r.contract = lines[i++];
    if (i < lines.size()) r.object = lines[i++];
    records.push_back(std::move(r));
  }
  return records;
}

std::vector<std::wstring> catalog_lines(const std::vector<CatalogRecord>& records) {
  std::vector<std::wstring> lines;
  lines.reserve(records.size() * 3);
  for (const auto& r : records) {
    lines.push_back(r.id);
    lines.push_back(r.contract);
    lines.push_back(r.object);
  }
  return lines;
}

std::vector<CatalogRecord> read_catalog(std::wstring_view name) {
  const auto bytes = read_catalog_bytes(name);
  // A missing file reads as an empty catalog.
  return bytes ? parse_catalog(split_lines(from_cp1251(*bytes))) : std::vector<CatalogRecord>{};
}

std::optional<std::string> read_catalog_bytes(std::wstring_view name) {
  try {
    return read_bytes_if_exists(sys::resolve(name));
  } catch (const FileError& e) {
    // A file error is reported again against the name as given.
    throw sys::FsError(sys::FsError::PathFileAccess, std::wstring(name), e.step(), e.error_number());
  }
}

void write_catalog(std::wstring_view name, const std::vector<CatalogRecord>& records) {
  write_lines_atomic(sys::resolve(name), catalog_lines(records));
}

long long calc_number(std::wstring_view id) {
  const auto start = id.find_first_not_of(L' ');
  // An id of blanks only has the number 0, which also stands for no number.
  if (start == std::wstring_view::npos) return 0;
  long long n = 0;
  bool fits = true;
  // A number longer than any calculation's is no calculation number: taking
  // it would skip every later number or name stored files that never were.
  if (scan_whole(id.substr(start), n, &fits) == 0 || !fits) return 0;
  return n;
}

std::wstring calc_number_text(std::wstring_view id) { return whole_text(calc_number(id)); }

std::optional<long long> stored_file_number(std::wstring_view name) {
  std::size_t i = 0;
  while (i < name.size() && name[i] >= L'0' && name[i] <= L'9') ++i;
  // Only the leading digits count, so "123.dat" gives 123; a name with no leading digit, or with
  // more than kLargestCalcNumberDigits of them, gives nothing.
  if (i == 0 || i > kLargestCalcNumberDigits) return std::nullopt;
  return std::stoll(std::wstring(name.substr(0, i)));
}

bool is_grid_record(const std::vector<std::wstring>& lines) {
  if (lines.empty()) return false;
  const std::wstring id = trim(lines[0]);
  // The first "-R" in the trimmed id must be its last two characters.
  if (id.size() < 2 || id.find(L"-R") != id.size() - 2) return false;
  return std::none_of(lines.begin(), lines.end(), [](const std::wstring& l) { return starts_with(ltrim(l), L"#####"); });
}

void replace_record(std::wstring_view name, const CatalogRecord& record) {
  auto records = read_catalog(name);
  const std::wstring id = trim(record.id);
  // Every record with the same trimmed id is dropped and the new one is appended, so a replaced
  // record moves to the end.
  std::erase_if(records, [&](const CatalogRecord& r) { return trim(r.id) == id; });
  records.push_back(record);
  write_catalog(name, records);
}

bool remove_record(std::wstring_view name, std::wstring_view id) {
  // A missing file is not created.
  if (!sys::file_exists(name)) return false;
  auto records = read_catalog(name);
  const std::wstring key = trim(id);
  const auto removed = std::erase_if(records, [&](const CatalogRecord& r) { return trim(r.id) == key; });
  // When nothing matches, the file is left unwritten.
  if (removed == 0) return false;
  write_catalog(name, records);
  return true;
}

}  // namespace dorv::reg
