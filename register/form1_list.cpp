// The register window's list: filled from the search result karman1 or
// from the catalog (with its blank lines compacted away), the highest number
// met, and the tool tip of a long object name.
#include "register/form1.h"

#include <algorithm>
#include <climits>

#include "platform/files.h"
#include "platform/host.h"
#include "register/fileops.h"
#include "register/modul1.h"
#include "register/registerlock.h"
#include "text/codepage.h"
#include "storage/line_file.h"
#include "text/strings.h"

namespace dorv::reg {

void Form1::ReloadRegister() {
  ListView1.clear_items();
  repair_catalog();
  try {
    fill_list();
  } catch (const FileError& e) {
    // A catalog that cannot be read is said so and left as it is: an empty
    // list here would look like a register without calculations.
    ListView1.clear_items();
    ui::show_file_error(e);
  }
}

void Form1::fill_list() {
  const std::wstring cat = catalog();
  // Blank lines where a record's first line is expected are dropped from the
  // catalog, under the lock and from the catalog as it then stands.
  const auto compacted = [](const std::string& bytes) {
    return to_cp1251(join_lines(catalog_lines(parse_catalog(split_lines(from_cp1251(bytes))))));
  };
  if (const auto bytes = read_catalog_bytes(cat); bytes && compacted(*bytes) != *bytes) {
    try {
      RegisterLock lock(register_state_.RegisterPrefix);
      if (const auto now = read_catalog_bytes(cat); now && compacted(*now) != *now)
        write_bytes_atomic(sys::resolve(cat), compacted(*now));
    } catch (const RegisterBusy&) {
      // Told to the user; the list below reads past the blank lines anyway.
    } catch (const FileError&) {
      // The catalog stays as it was and the list below reads past its blank
      // lines; the next load tries the compaction again.
    }
  }

  std::wstring source;
  if (sys::file_exists(kSearchResultFile))
    source = kSearchResultFile;
  else if (nonempty_file(cat))
    source = cat;
  else
    return;
  std::vector<CatalogRecord> records = read_catalog(source);
  for (auto& r : records) {
    const std::wstring id = ltrim(r.id);
    r.id = std::wstring(id.size() < 7 ? 7 - id.size() : 0, L' ') + id;
  }
  try {
    sys::copy_file(source, kListFileCopy);
    write_catalog(kListRecordsCopy, records);
  } catch (const FileError&) {
    // Copies of the list kept for the user; the program never reads them.
  }
  for (const auto& r : records) {
    const long long n = calc_number(r.id);
    if (n > register_state_.HighestCalcNumber)
      register_state_.HighestCalcNumber = static_cast<int>(std::min<long long>(n, INT_MAX));
    ListView1.add_item({r.id, {r.contract, r.object}});
  }
  if (records.empty()) return;
  const int last = ListView1.find_item(records.back().id);
  ListView1.ensure_visible(last);
  ListView1.select(last);
}

void Form1::ListView1_ItemClick() {
  const ui::ListItem* item = ListView1.selected_item();
  if (!item) return;
  const std::wstring object = item->sub_item(3);
  ListView1.set_tool_tip(object.size() >= 71 ? object : std::wstring());
}

void Form1::ListView1_DblClick() { Command1_Click(); }

}  // namespace dorv::reg
