// The register window's catalog made anew from the stored calculations: when
// it is missing or empty, and when it is cut inside a record or lacks
// calculations that are stored (the damaged one is kept beside).
#include "register/form1.h"

#include <algorithm>
#include <set>

#include "platform/files.h"
#include "platform/host.h"
#include "register/fileops.h"
#include "register/modul1.h"
#include "register/registerlock.h"
#include "text/codepage.h"
#include "storage/line_file.h"
#include "text/numtext.h"
#include "text/strings.h"

namespace dorv::reg {
using ui::MsgButtons;
using ui::MsgIcon;

namespace {

// The contract of a stored grid report: the text after "Договор: " of its
// contract line, without the blanks the form's contract field puts before
// it, so that the rebuilt catalog holds the contract as the forms store it;
// empty when the report has no such line (or is empty).
std::wstring report_contract(const std::wstring& report) {
  const auto lines = try_read_lines(sys::resolve(report));
  if (!lines) return {};
  for (const auto& line : *lines) {
    if (!contains(line, L"Договор:")) continue;
    const auto colon = line.find(L':');
    return colon + 2 <= line.size() ? ltrim(line.substr(colon + 2)) : std::wstring();
  }
  return {};
}

// The records of the calculations stored in `folder` (ending in its
// separator), by number: one per stored input file that is not empty.
std::vector<CatalogRecord> stored_records(const std::wstring& folder) {
  std::vector<std::pair<long long, std::wstring>> stored;
  for (const auto& name : sys::dir(folder + L"*" + Modul1::kStoredInputSuffix))
    if (auto n = stored_file_number(name)) stored.emplace_back(*n, name);
  std::stable_sort(stored.begin(), stored.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  std::vector<CatalogRecord> records;
  for (const auto& [number, name] : stored) {
    const auto lines = try_read_lines(sys::resolve(folder + name));
    if (!lines || !nonempty_file(folder + name)) continue;
    const std::wstring n = whole_text(number);
    const std::wstring line1 = lines->size() > 0 ? (*lines)[0] : std::wstring();
    const std::wstring line2 = lines->size() > 1 ? (*lines)[1] : std::wstring();
    if (is_grid_record(*lines))
      records.push_back({line1, report_contract(folder + n + Modul1::kStoredReportSuffix), line2});
    else
      records.push_back({n + L"-T", line1, line2});
  }
  return records;
}

// What is wrong with a catalog beside the calculations stored in `folder`:
// empty when nothing is.
std::wstring catalog_fault(const std::string& bytes, const std::wstring& folder) {
  const auto lines = split_lines(from_cp1251(bytes));
  // Blank lines where a record begins are allowed; a record must be whole,
  // and a file cut inside its last line lacks that line's end.
  std::size_t i = 0;
  while (i < lines.size()) {
    if (trim(lines[i]).empty()) {
      ++i;
      continue;
    }
    if (i + 3 > lines.size()) return L"файл оборван внутри записи";
    i += 3;
  }
  if (!bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r') return L"файл оборван внутри записи";
  std::set<long long> listed;
  for (const auto& r : parse_catalog(lines)) listed.insert(calc_number(r.id));
  std::wstring missing;
  for (const auto& name : sys::dir(folder + L"*" + Modul1::kStoredInputSuffix)) {
    const auto n = stored_file_number(name);
    if (!n || listed.contains(*n) || !nonempty_file(folder + name)) continue;
    missing += (missing.empty() ? L"" : L", ") + whole_text(*n);
  }
  if (!missing.empty()) return L"в нем нет сохраненных расчетов с номерами " + missing;
  return {};
}

}  // namespace

std::optional<FileError> Form1::rebuild_catalog() {
  if (!sys::folder_exists(Modul1::kStoredFolder) || nonempty_file(kCatalogFile)) return std::nullopt;
  try {
    write_catalog(kCatalogFile, stored_records(std::wstring(Modul1::kStoredFolder) + L"\\"));
  } catch (const FileError& e) {
    return e;  // the start tells it once it has done what it can
  }
  return std::nullopt;
}

void Form1::repair_catalog() {
  const std::wstring cat = catalog();
  const std::wstring folder = register_state_.RegisterPrefix + Modul1::kStoredFolder + L"\\";
  if (!sys::folder_exists(register_state_.RegisterPrefix + Modul1::kStoredFolder)) return;
  try {
    const auto bytes = read_catalog_bytes(cat);
    if (!bytes || bytes->empty() || catalog_fault(*bytes, folder).empty()) return;
    // Looked at again under the lock: another workstation may be storing a
    // calculation at this moment.
    RegisterLock lock(register_state_.RegisterPrefix);
    const auto now = read_catalog_bytes(cat);
    if (!now || now->empty()) return;
    const std::wstring fault = catalog_fault(*now, folder);
    if (fault.empty()) return;
    std::wstring kept;
    for (int k = 1; kept.empty(); ++k) {
      const std::wstring name =
          register_state_.RegisterPrefix + kDamagedCatalogStem + (k == 1 ? L"" : L"-" + std::to_wstring(k)) + L".kat";
      if (sys::create_new(name, *now)) kept = name;
    }
    write_catalog(cat, stored_records(folder));
    ui::msg_box(L"Перечень расчетов " + cat + L" поврежден (" + fault +
                    L") и составлен заново по сохраненным расчетам. Поврежденный перечень сохранен в файле " + kept +
                    L".",
                MsgButtons::OK, MsgIcon::Exclamation, L"Сообщение");
  } catch (const RegisterBusy&) {
    // The user was told and gave up waiting; the catalog is looked at again
    // at the next list load.
  } catch (const FileError& e) {
    // A catalog that cannot be read is told by the list load; one that
    // cannot be kept or written stays as it is.
    if (e.step() != FileError::Step::Read) ui::show_file_error(e);
  }
}

}  // namespace dorv::reg
