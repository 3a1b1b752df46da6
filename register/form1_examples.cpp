// The example pack: demo.ini names the files and their lengths, demo holds
// their bytes; a first start writes them into a register that holds nothing.
#include "register/form1.h"

#include "platform/files.h"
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
  try {
    // The examples go only into a register that holds nothing yet (no
    // calculation, no catalog, no number given out), under its lock: a
    // shared register that other workstations use already keeps its own.
    RegisterLock lock(register_state_.RegisterPrefix);
    if (!register_is_new()) return;
    ItemReader reader(from_cp1251(*index));
    std::size_t pos = 0;
    while (auto name = reader.next()) {
      const auto length = reader.next();
      if (!length || !length->is_number() || length->number() < 0) break;
      const auto count = static_cast<std::size_t>(length->number());
      if (count > pack->size() - pos) break;  // a pack cut short: no partial file
      const std::string bytes = pack->substr(pos, count);
      pos += count;
      if (!plain_file_name(name->text)) continue;
      // The pack's catalog is the register's.
      const std::wstring target = equal_ignore_case(name->text, kCatalogFile)
                                      ? register_state_.RegisterPrefix + name->text
                                      : prefix + name->text;
      try {
        if (sys::file_exists(target) || sys::folder_exists(target)) continue;
        write_bytes_atomic(sys::resolve(target), bytes);
      } catch (const FileError&) {
        // An example that cannot be written is simply not unpacked; the
        // catalog rebuilt from what is stored lists the rest.
      }
    }
  } catch (const RegisterBusy&) {
    // Told by the lock: no examples this time.
  } catch (const FileError&) {
    // The lock could not be taken (no room for its file): no examples.
  }
}

}  // namespace dorv::reg
