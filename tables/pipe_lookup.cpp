/*
 * Looks up one record of the pipe table: find_record reads the file, decodes it from code page
 * 1251 and reads items four at a time, and each public lookup takes its numbers from that record,
 * giving 0 when there is none.
 */
#include "tables/pipe_lookup.h"

#include <optional>

#include "text/codepage.h"
#include "text/itemreader.h"
#include "storage/line_file.h"

namespace dorv::tables {

namespace {

struct LookupRecord {
  Item items[4];
};

// The record the key takes; nothing when the table is missing or empty.
std::optional<LookupRecord> find_record(const std::filesystem::path& file, const std::wstring& key) {
  const auto bytes = try_read_bytes(file);
  if (!bytes) return std::nullopt;
  const Item wanted{key, false};
  ItemReader reader(from_cp1251(*bytes));
  LookupRecord record;
  bool any = false;
  while (!reader.eof()) {
    // An item past the end of the text becomes an empty Item, so a record cut short still fills
    // all four slots.
    for (auto& item : record.items) item = reader.next().value_or(Item{});
    any = true;
    // Breaking here keeps the matching record; without a match the loop ends holding the last
    // record read.
    if (same_value(record.items[0], wanted)) break;
  }
  if (!any) return std::nullopt;
  return record;
}

}  // namespace

double lookup_pipe_kt(const std::filesystem::path& file, const std::wstring& key) {
  const auto record = find_record(file, key);
  return record ? record->items[3].number() : 0;
}

double lookup_pipe_inner_diameter(const std::filesystem::path& file, const std::wstring& key) {
  const auto record = find_record(file, key);
  return record ? record->items[1].number() - 2 * record->items[2].number() : 0;
}

}  // namespace dorv::tables
