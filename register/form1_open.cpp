// "Редактир. расчета": the selected calculation opened in its form, and the
// way back to the register when a calculation form closes.
#include "register/form1.h"

#include <cerrno>

#include "platform/files.h"
#include "platform/host.h"
#include "register/modul1.h"
#include "register/number_claim.h"
#include "register/cut_saves.h"
#include "text/strings.h"

namespace dorv::reg {
using ui::MsgButtons;
using ui::MsgIcon;

void Form1::Command1_Click() {
  register_state_.OpenedFromRegister = true;
  const ui::ListItem* item = ListView1.selected_item();
  if (!item) return;
  register_state_.SelectedCalcNumber = item->text;
  register_state_.CurrentCalcId = item->text;
  register_state_.SelectedContract = item->sub_item(2);
  register_state_.SelectedObject = item->sub_item(3);

  Modul1::set_storage_paths(calc_number(register_state_.SelectedCalcNumber));
  // A calculation whose save a crash cut short is half old, half new until
  // that save is finished: it is finished first, or not opened.
  if (const auto unfinished = finish_saves_of(register_state_, calc_number(register_state_.SelectedCalcNumber))) {
    ui::msg_box(L"Расчет " + trim(register_state_.SelectedCalcNumber) + L" не открыт. " + *unfinished, MsgButtons::OK,
                MsgIcon::Exclamation, L"Сообщение");
    return;
  }
  // A stored file that is there but out of this user's reach is told as
  // such, never as missing.
  for (const std::wstring* stored : {&register_state_.StoredInputPath, &register_state_.StoredReportPath}) {
    const int why = sys::why_no_file(*stored);
    if (why == ENOENT) {
      ui::msg_box(L"Исходный файл не найден.", MsgButtons::OK, MsgIcon::None, L"Сообщение");
      return;
    }
    if (why != 0) {
      ui::msg_box(L"Расчет " + trim(register_state_.SelectedCalcNumber) + L" не открыт. " +
                      FileError(sys::resolve(*stored), FileError::Step::Read, why).message(),
                  MsgButtons::OK, MsgIcon::Exclamation, L"Сообщение");
      return;
    }
  }
  try {
    Modul1::PrepareWorkingFiles();
  } catch (const FileError& e) {
    Modul1::ClearWorkingFiles();
    ui::msg_box(L"Расчет " + trim(register_state_.SelectedCalcNumber) + L" не открыт. " + e.message(), MsgButtons::OK,
                MsgIcon::Exclamation, L"Сообщение");
    return;
  }
  register_state_.CalcNumberBase = 0;

  // The graphics link is checked before any form is shown, so that a failed
  // check never clears the working files under an open form.
  if (sys::file_exists(register_state_.StoredDrawingPath)) {
    if (!Modul1::graphics_link_check()) {
      Modul1::graphics_link_failed();
      return;
    }
    Modul1::OpenDrawingVersion(register_state_.StoredDrawingPath);
  }

  const std::wstring id = rtrim(register_state_.SelectedCalcNumber);
  const wchar_t kind = id.empty() ? L' ' : id.back();
  const int closings = closings_;
  bool shown = false;
  if (kind == L'R') shown = Modul1::show_calc_form(Modul1::CalcKind::Grid);
  if (kind == L'T') shown = Modul1::show_calc_form(Modul1::CalcKind::Arbitrary);
  if (!shown) {
    calc_form_missing(kind);
    return;
  }
  if (closings_ == closings) hide();
}

void Form1::calc_form_missing(wchar_t kind) {
  std::wstring what = L"Расчет этого вида";
  if (kind == L'R') what = L"Расчет решетчатой системы";
  if (kind == L'T') what = L"Расчет системы произвольной конфигурации";
  ui::msg_box(what + L" пока не может быть открыт в этой версии программы.", MsgButtons::OK, MsgIcon::Information,
              L"Сообщение");
  calculation_closed();
}

void Form1::calculation_closed() {
  ++closings_;
  // A new calculation that was not stored gives its number back.
  release_claimed_number(register_state_);
  Modul1::ClearWorkingFiles();
  ReloadRegister();
  register_state_.OpenedFromRegister = false;
  set_enabled(true);
  show();
}

}  // namespace dorv::reg
