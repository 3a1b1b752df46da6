// "Удаление": the selected calculation's stored files and its record go,
// as one, under the storage lock.
#include "register/form1.h"

#include "platform/files.h"
#include "platform/host.h"
#include "register/modul1.h"
#include "register/change_locks.h"
#include "register/registerlock.h"
#include "text/strings.h"

namespace dorv::reg {
using ui::MsgButtons;
using ui::MsgIcon;
using ui::MsgResult;

void Form1::Command5_Click() {
  const ui::ListItem* item = ListView1.selected_item();
  if (!item) {
    ReloadRegister();
    return;
  }
  const std::wstring id = trim(item->text);
  const auto answer = ui::msg_box(L"Вы действительно хотите удалить из списка расчет N " + id + L" со всеми его данными?",
                                  MsgButtons::YesNo, MsgIcon::Question, L"Удаление расчета");
  // "Нет" keeps the list and its selection as the user left them: a second
  // "Удаление" must ask about the same calculation.
  if (answer != MsgResult::Yes) return;
  const std::wstring item_text = item->text;
  const CatalogRecord record{item->text, item->sub_item(2), item->sub_item(3)};
  const std::wstring head = L"Расчет " + id + L" не удален. ";
  std::optional<std::wstring> failure, mirror_kept_why;
  const std::wstring mirror = register_state_.StorageFolder;
  bool files_gone = false, unlisted = false;
  try {
    // The files go first, all or none also across a crash, and the record
    // with them, wholly under the lock: no other workstation sees the
    // record without its files or the files without their record. A
    // mirror left out keeps its copy, which the list of deleted
    // calculations keeps from coming back.
    const ChangeLocks locks(register_state_);
    if (locks.mirror_left_out()) mirror_kept_why = locks.mirror_left_out()->message();
    if (auto why = Modul1::delete_stored_calculation(register_state_, calc_number(id), record, [&] {
          files_gone = true;
          remove_record(catalog(), id);
          unlisted = true;
        }))
      mirror_kept_why = why;
  } catch (const RegisterBusy&) {
    // Told by the lock; nothing was deleted.
  } catch (const Modul1::SaveBlocked& e) {
    failure = head + e.text();
  } catch (const Modul1::StoreUnfinished& e) {
    failure = L"Расчет " + id + L" удален не полностью. " + e.message() +
              L" Удаление будет завершено при следующем сохранении или удалении расчета или запуске программы.";
  } catch (const FileError& e) {
    failure = files_gone
                  ? L"Файлы расчета " + id + L" удалены, но его запись в перечне расчетов не изменена. " + e.message() +
                        L" Запись будет удалена при следующем сохранении или удалении расчета или запуске программы."
                  : head + e.message() + L" Файлы расчета и перечень расчетов не изменены.";
  }
  // A search result in force loses the record too.
  if (unlisted) {
    try {
      remove_record(kSearchResultFile, id);
    } catch (const FileError&) {
      // The search result is the user's own list of this run: it is left
      // for the full list, which no longer holds the record.
      leave_search_result();
    }
  }
  update_search_caption();
  if (failure)
    ui::msg_box(*failure, MsgButtons::OK, MsgIcon::Exclamation, L"Удаление расчета");
  else if (mirror_kept_why && unlisted)
    ui::msg_box(L"Расчет " + id + L" удален, но его копия в папке " + sys::shown_name(mirror) + L" не удалена. " +
                    *mirror_kept_why,
                MsgButtons::OK, MsgIcon::Exclamation, L"Удаление расчета");
  ReloadRegister();
  // A calculation that is still there stays chosen.
  if (!unlisted)
    if (const int at = ListView1.find_item(item_text); at >= 0) {
      ListView1.ensure_visible(at);
      ListView1.select(at);
    }
}

}  // namespace dorv::reg
