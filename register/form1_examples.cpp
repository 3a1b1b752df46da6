// The example pack: demo.ini names the files and their lengths, demo holds
// their bytes; a first start writes them into a register that holds nothing.
#include "register/form1.h"

#include <cerrno>
#include <optional>
#include <vector>

#include "platform/files.h"
#include "platform/host.h"
#include "register/fileops.h"
#include "register/registerlock.h"
#include "text/codepage.h"
#include "text/filename.h"
#include "text/itemreader.h"
#include "storage/line_file.h"
#include "text/number.h"
#include "text/strings.h"

namespace dorv::reg {

bool Form1::register_is_new() const {
  if (sys::file_exists(catalog()) || sys::folder_exists(catalog())) return false;
  for (const auto& name : sys::dir(register_state_.RegisterPrefix + Modul1::kStoredFolder + L"\\*"))
    if (stored_file_number(name)) return false;
  const std::wstring counter = register_state_.RegisterPrefix + kNumberCounterFile;
  // A counter that cannot be read may have given numbers out.
  std::optional<std::wstring> line;
  try {
    line = needed_first_line(counter);
  } catch (const FileError&) {
    return false;
  }
  if (!line) return true;
  long long given = 0;
  bool fits = true;
  scan_whole(ltrim(*line), given, &fits);
  return fits && given <= 0;
}

void Form1::UnpackExamplePack(const std::wstring& prefix) {
  const auto index = try_read_bytes(sys::resolve(kExamplePackIndex));
  const auto pack = try_read_bytes(sys::resolve(kExamplePack));
  if (!index || !pack) return;
  // Told once the lock is released.
  std::vector<FileError> not_written;
  try {
    // The examples go only into a register that holds nothing yet (no
    // calculation, no catalog, no number given out), under its lock: a
    // shared register that other workstations use already keeps its own.
    RegisterLock lock(register_state_.RegisterPrefix);
    if (!register_is_new()) return;
    ItemReader reader(from_cp1251(*index));
    std::size_t pos = 0;
    std::optional<std::string> pack_catalog;
    const std::wstring catalog_file = register_state_.RegisterPrefix + kCatalogFile;
    std::vector<std::wstring> written;
    const auto write_new = [&](const std::wstring& target, const std::string& bytes) {
      try {
        if (sys::file_exists(target)) return;
        if (sys::folder_exists(target)) throw FileError(sys::resolve(target), FileError::Step::Write, EISDIR);
        write_bytes_atomic(sys::resolve(target), bytes);
        written.push_back(target);
      } catch (const FileError& e) {
        not_written.push_back(e);
      }
    };
    while (auto name = reader.next()) {
      const auto length = reader.next();
      if (!length || !length->is_number() || length->number() < 0) break;
      const auto count = static_cast<std::size_t>(length->number());
      if (count > pack->size() - pos) break;  // a pack cut short: no partial file
      std::string bytes = pack->substr(pos, count);
      pos += count;
      if (!plain_file_name(name->text)) continue;
      // The pack's catalog is the register's, written once the examples
      // are.
      if (equal_ignore_case(name->text, kCatalogFile))
        pack_catalog = std::move(bytes);
      else
        write_new(prefix + name->text, bytes);
    }
    // An example is listed only where its input and report are: a register
    // folder without its perform folder lists nothing that exists nowhere.
    // What was written of one that is not whole goes again.
    if (pack_catalog) {
      const auto records = parse_catalog(split_lines(from_cp1251(*pack_catalog)));
      std::vector<CatalogRecord> there;
      for (const auto& r : records) {
        const long long n = calc_number(r.id);
        if (sys::file_exists(prefix + whole_text(n) + Modul1::kStoredInputSuffix) &&
            sys::file_exists(prefix + whole_text(n) + Modul1::kStoredReportSuffix)) {
          there.push_back(r);
          continue;
        }
        for (const auto& file : written)
          if (stored_file_number(file.substr(prefix.size())) == n) delete_quietly(file);
      }
      if (there.size() == records.size())
        write_new(catalog_file, *pack_catalog);
      else if (!there.empty())
        write_new(catalog_file, to_cp1251(join_lines(catalog_lines(there))));
    }
  } catch (const RegisterBusy&) {
    // Told by the lock: no examples this time.
  } catch (const FileError&) {
    // The lock could not be taken (no room for its file): no examples.
  }
  if (not_written.empty()) return;
  std::wstring text = L"Примеры расчетов записаны не все:";
  for (const auto& e : not_written) text += L"\r\n" + e.message();
  ui::msg_box(text, ui::MsgButtons::OK, ui::MsgIcon::Exclamation, L"Сообщение");
}

}  // namespace dorv::reg
