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

// The stored input files of `folder` (ending in its separator), by number.
std::vector<std::pair<long long, std::wstring>> stored_inputs(const std::wstring& folder) {
  std::vector<std::pair<long long, std::wstring>> stored;
  for (const auto& name : sys::dir(folder + L"*" + Modul1::kStoredInputSuffix))
    if (auto n = stored_file_number(name)) stored.emplace_back(*n, name);
  std::stable_sort(stored.begin(), stored.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return stored;
}

// One stored input file as the catalog takes it, into `scan`: its record;
// or, for a grid record that names another number on its first line (a file
// copied by hand under another name), no calculation of its file's number
// but a file to tell of; nothing when it is empty or cannot be read.
void take_stored_input(const std::wstring& folder, long long number, const std::wstring& name,
                       StoredScan& scan) {
  const auto lines = try_read_lines(sys::resolve(folder + name));
  if (!lines || !nonempty_file(folder + name)) return;
  const std::wstring n = whole_text(number);
  const std::wstring line1 = lines->size() > 0 ? (*lines)[0] : std::wstring();
  const std::wstring line2 = lines->size() > 1 ? (*lines)[1] : std::wstring();
  if (!is_grid_record(*lines))
    scan.records.push_back({n + L"-T", line1, line2});
  else if (calc_number(line1) != number)
    scan.foreign.push_back({folder + name, trim(line1)});
  else
    scan.records.push_back({line1, report_contract(folder + n + Modul1::kStoredReportSuffix), line2});
}

}  // namespace

// The catalog's check and its rebuild take the stored calculations alike,
// so that a catalog made anew is one the next check accepts.
StoredScan Form1::scan_stored(const std::wstring& folder) {
  StoredScan scan;
  for (const auto& [number, name] : stored_inputs(folder)) take_stored_input(folder, number, name, scan);
  return scan;
}

void Form1::tell_foreign_files(const std::vector<StoredScan::Foreign>& foreign) {
  std::wstring text;
  for (const auto& f : foreign) {
    if (!foreign_told_.insert(f.file).second) continue;
    text += std::wstring(text.empty() ? L"" : L"\r\n") + L"Файл " + sys::shown_name(f.file) + L" хранит расчет " + f.id +
            L", а не расчет " +
            whole_text(*stored_file_number(f.file.substr(f.file.find_last_of(L"\\/") + 1))) +
            L", и в перечень расчетов не включен.";
  }
  if (!text.empty()) ui::msg_box(text, MsgButtons::OK, MsgIcon::Exclamation, L"Сообщение");
}

namespace {

// What is wrong with a catalog beside the calculations stored in `folder`:
// empty when nothing is. Only the stored inputs the catalog does not list
// are read (a list load reads no stored file of a sound catalog); those
// that hold another calculation are no fault, and are named in `foreign`.
std::wstring catalog_fault(const std::string& bytes, const std::wstring& folder,
                           std::vector<StoredScan::Foreign>& foreign) {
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
  StoredScan unlisted;
  for (const auto& [number, name] : stored_inputs(folder))
    if (!listed.contains(number)) take_stored_input(folder, number, name, unlisted);
  foreign = std::move(unlisted.foreign);
  std::wstring missing;
  for (const auto& r : unlisted.records) missing += (missing.empty() ? L"" : L", ") + whole_text(calc_number(r.id));
  if (!missing.empty()) return L"в нем нет сохраненных расчетов с номерами " + missing;
  return {};
}

}  // namespace

std::optional<FileError> Form1::rebuild_catalog() {
  if (!sys::folder_exists(Modul1::kStoredFolder) || nonempty_file(kCatalogFile)) return std::nullopt;
  const StoredScan scan = scan_stored(std::wstring(Modul1::kStoredFolder) + L"\\");
  tell_foreign_files(scan.foreign);
  try {
    write_catalog(kCatalogFile, scan.records);
  } catch (const FileError& e) {
    return e;  // the start tells it once it has done what it can
  }
  return std::nullopt;
}

void Form1::repair_catalog() {
  const std::wstring cat = catalog();
  const std::wstring folder = register_state_.RegisterPrefix + Modul1::kStoredFolder + L"\\";
  if (!sys::folder_exists(register_state_.RegisterPrefix + Modul1::kStoredFolder)) return;
  // What is told is told once the lock is released.
  std::optional<std::wstring> repaired;
  std::optional<FileError> failed;
  std::vector<StoredScan::Foreign> foreign;
  try {
    const auto bytes = read_catalog_bytes(cat);
    if (!bytes || bytes->empty()) return;
    if (catalog_fault(*bytes, folder, foreign).empty()) {
      tell_foreign_files(foreign);
      return;
    }
    // Looked at again under the lock: another workstation may be storing a
    // calculation at this moment.
    RegisterLock lock(register_state_.RegisterPrefix);
    const auto now = read_catalog_bytes(cat);
    if (!now || now->empty()) return;
    const std::wstring fault = catalog_fault(*now, folder, foreign);
    if (!fault.empty()) {
      std::wstring kept;
      for (int k = 1; kept.empty(); ++k) {
        const std::wstring name = register_state_.RegisterPrefix + kDamagedCatalogStem +
                                  (k == 1 ? L"" : L"-" + std::to_wstring(k)) + L".kat";
        if (sys::create_new(name, *now)) kept = name;
      }
      write_catalog(cat, scan_stored(folder).records);
      repaired = L"Перечень расчетов " + sys::shown_name(cat) + L" поврежден (" + fault +
                 L") и составлен заново по сохраненным расчетам. Поврежденный перечень сохранен в файле " +
                 sys::shown_name(kept) + L".";
    }
  } catch (const RegisterBusy&) {
    // The user was told and gave up waiting; the catalog is looked at again
    // at the next list load.
  } catch (const FileError& e) {
    // A catalog that cannot be read is told by the list load; one that
    // cannot be kept or written stays as it is.
    if (e.step() != FileError::Step::Read) failed = e;
  }
  if (repaired) ui::msg_box(*repaired, MsgButtons::OK, MsgIcon::Exclamation, L"Сообщение");
  if (failed) ui::show_file_error(*failed);
  tell_foreign_files(foreign);
}

}  // namespace dorv::reg
