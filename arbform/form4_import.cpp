// Form4's import: the network model's import run on the form's texts and
// values, and what it got to shown on the form: the rows of the outlet
// groups its head lines fill, the section table, the scheme, then its
// messages.
#include "arbform/form4.h"

#include <algorithm>

#include "arbcalc/network_files.h"
#include "arbform/scheme.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/network_export.h"
#include "platform/program_files.h"
#include "register/fileops.h"
#include "register/modul1.h"
#include "text/numtext.h"

namespace dorv::arb {
namespace Modul1 = reg::Modul1;
using ui::MsgButtons;
using ui::MsgIcon;

std::vector<ui::Control*> Form4::head_line_row(int line) const {
  switch (line) {
    case 3: return {&Label11, Label1[0], Text1[0], &Text20, &Text21};
    case 4: return {Label1[1], Text1[1]};
    case 5: return {Label1[2], Label1[3], Text1[2], Text1[3]};
    case 8: return {Label2[3], &Text10};
    case 9: return {&Label12, &Label5, &Text11, &Text24, &Text25};
    case 10: return {&Label9, &Text12};
    case 11: return {&Label13, &Label8, &Text13, &Text26, &Text27};
    case 12: return {&Label10, &Text14};
    case 13: return {&Label14, &Label15, &Text16, &Text22, &Text23};
    case 14: return {&Label16, &Text17};
    case 15: return {&Label17, &Label18, &Text18, &Text19};
    default: return {};
  }
}

// After the import's texts: the groups as it left them (the fields they
// move by are shown by then), the captions, the section table and the
// scheme, and last what it has to tell.
void Form4::show_import(const NetworkImport& r) {
  if (r.left_as_it_was) return;
  restore_design_tops();
  if (r.export_converted) {
    const bool on_section = state.imported.ControlUnitOnSection;
    Label7[1]->set_caption(on_section ? L"Необх. напор на входе в систему" : L"Напор перед узлом управления");
    Label7[2]->set_caption(on_section ? L"Напор перед узлом управления" : L"Напор выше узла управления");
  }
  if (r.head_lines_read) {
    HideOutletGroups();
    for (int line = 1; line <= kHeadLines; ++line)
      if (r.RowShown[static_cast<std::size_t>(line)])
        for (ui::Control* c : head_line_row(line)) c->set_visible(true);
    Text4.set_text(r.SectionText);
  }
  if (r.groups_stacked) RestackOutletGroups(state.imported.OutletGroups);
  if (r.scheme) {
    // In front even when there is nothing to draw: the box hides the groups.
    Picture1.bring_to_front();
    if (register_state_.OpenedFromRegister && !reg::nonempty_file(sys::kSchemeFile) &&
        !sys::file_exists(register_state_.StoredSchemePath)) {
      Picture1.cls();
    } else {
      DrawCalcScheme(Picture1, Picture1.rect().width, Picture1.rect().height, sys::resolve(sys::kSchemeFile));
    }
  }
}

void Form4::tell_import_messages(const NetworkImport& r) {
  for (const ImportMessage& m : r.messages) {
    if (m.file_fault) ui::msg_box(m.text, MsgButtons::OK, MsgIcon::Exclamation, L"Сообщение");
    else ui::msg_box(m.text, MsgButtons::OK, MsgIcon::None, L"Предупреждение");
  }
}

std::wstring Form4::stored_input_path() const {
  return register_state_.OpenedFromRegister ? sys::shown_name(register_state_.StoredInputPath) : std::wstring();
}

bool Form4::LoadGraphicsData() {
  NetworkFormTexts texts = run_texts();
  texts.ImportToShow = import_network(state, texts, stored_input_path());
  const bool changed = !texts.ImportToShow->left_as_it_was;
  show_run_texts(texts);
  return changed;
}

void Form4::Command4_Click() {
  // Whether an export is there is told of a whole one: one cut while its
  // files were put in place is finished first.
  if (const auto cut = sys::finish_cut_export(sys::resolve(sys::kNetworkExportFile))) {
    ui::msg_box(*cut, MsgButtons::OK, MsgIcon::Exclamation, L"Сообщение");
    return;
  }
  if (!sys::file_exists(sys::kNetworkExportFile) || !reg::nonempty_file(sys::kSchemeFile)) {
    ui::msg_box(L"Внимание! Подготовленные приложением ВИРН-Дорв Графика данные отсутствуют.", MsgButtons::OK,
                MsgIcon::None, L"Сообщение");
    return;
  }
  if (ui::msg_box(L"Загрузить исходные данные для расчета, подготовленные с помощью графического приложения?",
                  MsgButtons::YesNo, MsgIcon::Question, L"Загрузка данных") != ui::MsgResult::Yes)
    return;
  const bool results_file = Command5.enabled();
  const double previous_version = state.imported.DataVersion;
  Command5.set_enabled(false);
  std::wstring version = register_state_.ProgramVersion;
  std::erase(version, L'.');
  state.imported.DataVersion = num_value(version);
  if (!LoadGraphicsData()) {
    // Refused: the network stays, with its version and its results file.
    state.imported.DataVersion = previous_version;
    Command5.set_enabled(results_file);
    return;
  }
  state.imported.LoadedInputTexts = input_texts();
}

}  // namespace dorv::arb
