// "Выход": the user's copy of the catalog, the drawing versions and the
// working files of the run go when the register window unloads.
#include "register/form1.h"

#include "platform/files.h"
#include "platform/host.h"
#include "register/fileops.h"

namespace dorv::reg {
using ui::MsgButtons;
using ui::MsgIcon;

void Form1::Command3_Click() { unload(); }

void Form1::query_unload(bool& cancel, ui::UnloadMode) {
  if (!register_state_.RegisterPrefix.empty() && sys::folder_exists(register_state_.RegisterPrefix + L"perform"))
    copy_for_user(L"prr.kat", register_state_.RegisterPrefix + L"prr1.kat");
  try {
    if (!sys::dir(L"versii\\*.dwg").empty()) sys::delete_files(L"versii\\*.dwg");
    if (!sys::dir(L"versii\\*.bak").empty()) sys::delete_files(L"versii\\*.bak");
  } catch (const std::exception&) {
    ui::msg_box(L"Для дальнейшей нормальной работы программы необходимо закрыть открытые в программе Autocad файлы "
                L"расчетных схем",
                MsgButtons::OK, MsgIcon::Critical, L"Сообщение");
    cancel = true;
  }
}

void Form1::form_unload() {
  for (const wchar_t* name : {L"karman1", L"prom", L"prom.in", L"prrm1", L"spr.in", L"spr1.in", L"spr.out", L"test",
                              L"test.txt", L"a", L"b", L"prr2.kat", L"prk.kat", L"prk1.kat"})
    delete_quietly(name);
}

}  // namespace dorv::reg
