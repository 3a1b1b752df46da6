// A calculation form keeps its calculation: the stored files replaced as one,
// then the record in the catalog and in the search result.
#include "register/form1.h"

#include <optional>

#include "platform/files.h"
#include "platform/host.h"
#include "register/modul1.h"
#include "register/change_locks.h"
#include "register/registerlock.h"
#include "text/codepage.h"
#include "text/strings.h"

namespace dorv::reg {
using ui::MsgButtons;
using ui::MsgIcon;

namespace {

// Why a save stopped whose lock another workstation took over, and the
// lock files it lost.
std::wstring lock_lost_text(const std::vector<std::filesystem::path>& lost) {
  std::wstring files;
  for (const auto& file : lost) files += (files.empty() ? L"" : L", ") + sys::name_of(file);
  return L"пока он сохранялся, другое рабочее место сняло блокировку перечня расчетов, которую держала эта "
         L"программа.\r\nФайл блокировки: " +
         files + L".";
}

// A save that did not happen, `why` it did not, and what the user may do:
// nothing stored changed, and the form stays open with its calculation.
std::wstring not_stored_text(const std::wstring& id, const std::wstring& why) {
  return L"Расчет " + id + L" не сохранен: " + why +
         L"\r\nСохраненные ранее файлы расчета и перечень расчетов не изменены. Расчет остается открытым со всеми "
         L"исходными данными и результатами: его можно сохранить позже еще раз («ВЫХОД», затем «Да») или закрыть без "
         L"сохранения («ВЫХОД», затем «Нет»).";
}

}  // namespace

void Form1::save_catalog_record(const CatalogRecord& record) {
  if (!register_state_.OpenedFromRegister && sys::file_exists(kSearchResultFile)) leave_search_result();
  {
    RegisterLock lock(register_state_.RegisterPrefix);
    replace_record(catalog(), record);
  }
  if (sys::file_exists(kSearchResultFile)) replace_record(kSearchResultFile, record);
}

bool Form1::store_calculation(const CatalogRecord& record, const Modul1::StoreOptions& options) {
  const std::wstring id = trim(record.id);
  // The files keep windows-1251: what it lacks would be stored as "?".
  std::wstring lost;
  for (const auto& [field, text] : {std::pair{L"Договор №", &record.contract}, std::pair{L"Объект", &record.object}})
    if (const std::wstring missing = characters_not_in(*text, CodePage::Cp1251); !missing.empty())
      lost += std::wstring(lost.empty() ? L"" : L"\r\n") + L"поле «" + field + L"»: " + missing;
  if (!lost.empty())
    ui::msg_box(L"Эти знаки не могут быть сохранены в файлах расчета " + id + L" и сохраняются как «?»:\r\n" + lost,
                MsgButtons::OK, MsgIcon::Exclamation, L"Сообщение");
  // Every failure is told once the locks are released: another
  // workstation must not wait for this one's box. A save whose files are in
  // place is stored, told or not: the recovery finishes it.
  std::optional<std::wstring> failure, mirror_not_updated;
  bool stored = false;
  const std::wstring mirror = register_state_.StorageFolder;
  try {
    // Each folder is listed once in the save to find its names.
    const sys::ListingScope listings;
    const ChangeLocks locks(register_state_);
    if (options.mirror && locks.mirror_left_out()) mirror_not_updated = locks.mirror_left_out()->message();
    bool files_stored = false;
    const Modul1::CatalogEntry entry{record, [&] {
                                       files_stored = true;
                                       save_catalog_record(record);
                                     }};
    // Before the save is decided, and before anything but the files is
    // written, the locks must still be this program's.
    bool files_in_place = false;
    const auto locks_still_held = [&](Modul1::SaveMoment moment) {
      files_in_place = moment == Modul1::SaveMoment::FilesInPlace;
      if (auto lost = locks.taken_over(); !lost.empty()) throw LockTakenOver(std::move(lost));
    };
    try {
      if (auto why = Modul1::store_working_files(register_state_, options, &entry, locks_still_held))
        mirror_not_updated = why;
      stored = true;
    } catch (const LockTakenOver& e) {
      failure = files_in_place ? L"Файлы расчета " + id + L" сохранены, но его запись в перечне расчетов не изменена: " +
                                     lock_lost_text(e.files()) +
                                     L"\r\nЗапись будет внесена при следующем сохранении расчета или запуске программы."
                               : not_stored_text(id, lock_lost_text(e.files()));
      stored = files_in_place;
    } catch (const Modul1::StoreUnfinished& e) {
      // A failure may come of a lock another workstation took over (its
      // recovery put in place or removed what this save had written): the
      // user is told so.
      const auto lost = locks.taken_over();
      failure = L"Расчет " + id + L" сохранен не полностью" +
                (lost.empty() ? L". " : L": " + lock_lost_text(lost) + L"\r\n") + e.message() +
                L" Сохранение будет завершено при следующем сохранении расчета или запуске программы.";
      stored = true;
    } catch (const Modul1::SaveBlocked& e) {
      failure = L"Расчет " + id + L" не сохранен. " + e.text();
    } catch (const FileError& e) {
      // The save's journal stays until the record is in: the next save of
      // the calculation or the next start enters it.
      if (const auto lost = locks.taken_over(); !lost.empty() && !files_stored)
        failure = not_stored_text(id, lock_lost_text(lost));
      else
        failure = files_stored ? L"Файлы расчета " + id + L" сохранены, но его запись в перечне расчетов не изменена. " +
                                     e.message() +
                                     L" Запись будет внесена при следующем сохранении расчета или запуске программы."
                               : L"Не удалось сохранить расчет " + id + L". " + e.message() +
                                     L" Сохраненные ранее файлы расчета и перечень расчетов не изменены.";
      stored = files_stored;
    }
  } catch (const RegisterBusy&) {
    failure = not_stored_text(id, L"перечень расчетов занят другим рабочим местом.");
  } catch (const FileError& e) {
    failure = L"Не удалось сохранить расчет " + id + L". " + e.message();
  }
  if (failure) {
    ui::msg_box(*failure, MsgButtons::OK, MsgIcon::Critical, L"Сообщение");
    return stored;
  }
  // The mirror is a second copy: the calculation is stored all the same.
  if (mirror_not_updated)
    ui::msg_box(L"Расчет " + id + L" сохранен, но его копия в папке " + sys::shown_name(mirror) +
                    L" не обновлена. " + *mirror_not_updated,
                MsgButtons::OK, MsgIcon::Exclamation, L"Сообщение");
  return true;
}

}  // namespace dorv::reg
