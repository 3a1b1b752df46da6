#include "register/cut_saves.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>

#include "platform/files.h"
#include "platform/host.h"
#include "register/change_locks.h"
#include "register/deleted_calculations.h"
#include "register/registerlock.h"
#include "storage/line_file.h"
#include "text/codepage.h"
#include "text/numtext.h"
#include "text/strings.h"

namespace dorv::reg {
namespace fs = std::filesystem;

namespace {

// A deletion's note holds the record after a line of its own, which no
// record's identifier can be, with the digest of the deleted input file.
constexpr std::wstring_view kDeletionMark = L"#delete";

// Enters the record of a finished save in the register's catalog, its
// number no longer deleted, or takes out the record of a finished deletion.
void enter_record(const Modul1::RegisterState& state, std::string_view note) {
  auto lines = split_lines(from_cp1251(note));
  const bool deletion = !lines.empty() && starts_with(lines.front(), kDeletionMark);
  std::optional<std::uint64_t> input_digest;
  if (deletion) {
    // A journal is read from a shared folder: a digest that is none is no
    // digest.
    const std::string digest = to_utf8(trim(lines.front().substr(kDeletionMark.size())));
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(digest.data(), digest.data() + digest.size(), value, 16);
    if (!digest.empty() && error == std::errc() && end == digest.data() + digest.size()) input_digest = value;
    lines.erase(lines.begin());
  }
  const auto records = parse_catalog(lines);
  if (records.empty()) return;
  const std::wstring catalog = state.RegisterPrefix + kCatalogFile;
  const StoragePlaces places = Modul1::storage_places(state);
  const long long n = calc_number(records.front().id);
  if (!deletion) {
    forget_deleted(places, n);
    replace_record(catalog, records.front());
    return;
  }
  if (input_digest) note_deleted(places, n, *input_digest);
  remove_record(catalog, trim(records.front().id));
}

}  // namespace

std::string record_note(const CatalogRecord& record) { return to_cp1251(join_lines(catalog_lines({record}))); }

std::string deletion_note(const CatalogRecord& record, std::optional<std::uint64_t> input_digest) {
  std::wstring mark(kDeletionMark);
  if (input_digest) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(*input_digest));
    mark += L" " + from_utf8(hex);
  }
  return to_cp1251(mark + L"\r\n" + join_lines(catalog_lines({record})));
}

std::vector<StuckSave> recover_cut_saves(Modul1::RegisterState& state, RecoveryMoment when,
                                         const std::vector<std::wstring>& files) {
  // Where no save left anything, told from the names alone, there is
  // nothing to recover, and no file's name to look for: a save's files are
  // most of them not there yet, and each is looked for in a folder of
  // thousands.
  if (!anything_left(Modul1::storage_places(state), when)) return {};
  std::vector<fs::path> paths;
  for (const auto& f : files) paths.push_back(fs::absolute(sys::resolve(f)));
  if (!recovery_needed(Modul1::storage_places(state), when, paths)) return {};
  // The places under the locks had: a mirror left out of them is left alone.
  const ChangeLocks locks(state);
  return recover_under_locks(Modul1::storage_places(state), when, paths,
                             [&state](std::string_view note) { enter_record(state, note); });
}

void recover_saves_at_start(Modul1::RegisterState& state) {
  // Told once the locks are released (the recovery's scope).
  std::vector<StuckSave> stuck;
  try {
    stuck = recover_cut_saves(state, RecoveryMoment::Start);
  } catch (const RegisterBusy&) {
    // Tried again before the next save; a calculation it concerns is not
    // opened until then.
  } catch (const FileError& e) {
    ui::show_file_error(e);
  }
  for (const auto& s : stuck)
    ui::msg_box(stuck_save_text(s), ui::MsgButtons::OK, ui::MsgIcon::Exclamation, L"Сообщение");
  // A folder that another user made for themselves alone hides whatever a
  // crash left in it: nothing says there is nothing to finish.
  for (const auto& e : unreadable_folders(recovery_folders(Modul1::storage_places(state), RecoveryMoment::Start)))
    ui::msg_box(e.message() + L" Сохранение, прерванное сбоем, если оно осталось в этой папке, не удается завершить.",
                ui::MsgButtons::OK, ui::MsgIcon::Exclamation, L"Сообщение");
}

std::optional<std::wstring> finish_saves_of(Modul1::RegisterState& state, long long n) {
  // The files opening reads: the register's; a share of the mirror that
  // waits does not make the calculation any less whole.
  const auto files = Modul1::register_files(state, n);
  const std::wstring head = L"Сохранение расчета " + whole_text(n) + L", прерванное сбоем, не завершено. ";
  try {
    const auto stuck = recover_cut_saves(state, RecoveryMoment::BeforeOpening, files);
    if (!stuck.empty()) return stuck_save_text(stuck.front());
  } catch (const RegisterBusy&) {
    return head + L"Перечень расчетов занят другим рабочим местом; повторите попытку позже.";
  } catch (const FileError& e) {
    return head + e.message();
  }
  return std::nullopt;
}

std::wstring stuck_save_text(const StuckSave& stuck) {
  std::wstring files;
  for (const auto& f : stuck.files) files += (files.empty() ? L"" : L", ") + sys::name_of(f.filename());
  if (stuck.share_elsewhere)
    return L"Сохранение, прерванное сбоем, не удается завершить: оно ждет папку " +
           sys::name_of(stuck.share_elsewhere->path) +
           L" другого рабочего места, с которого скопировано это рабочее место или которое скопировано с него; "
           L"папка с тем же именем здесь — ее копия. Сохранение завершит запуск программы на том рабочем месте. "
           L"Журнал сохранения: " +
           sys::name_of(stuck.journal) + L". Если той папки больше нет, удалите журнал.";
  // A folder this user may not read may well be there.
  const std::wstring why_not_found =
      stuck.error.error_number() == ENOENT ? L", а этой папки нет." : L". " + stuck.error.message();
  if (stuck.waits_for)
    return L"Сохранение, прерванное сбоем, не удается завершить: оно ждет папку " +
           sys::name_of(stuck.waits_for->path) + L", где решается, завершить его или отменить" + why_not_found +
           L" Журнал сохранения: " + sys::name_of(stuck.journal) + (files.empty() ? L"" : L" (файлы " + files + L")") +
           L". Пока он не удален, эти файлы не сохраняются и не удаляются. Если папка перенесена или недоступна, "
           L"верните ее и повторите попытку; если ее больше нет, удалите журнал.";
  return L"Сохранение, прерванное сбоем, не удается завершить. " + stuck.error.message() + L" Журнал сохранения: " +
         sys::name_of(stuck.journal) + (files.empty() ? L"" : L" (файлы " + files + L")") +
         L". Пока он не удален, эти файлы не сохраняются и не удаляются. Устраните причину и повторите попытку; если "
         L"сохранение завершить нельзя, удалите журнал.";
}

}  // namespace dorv::reg
