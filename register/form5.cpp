#include "register/form5.h"

#include "platform/files.h"
#include "platform/host.h"
#include "platform/network_export.h"
#include "platform/program_files.h"
#include "register/fileops.h"
#include "register/form1.h"
#include "register/modul1.h"
#include "register/number_claim.h"
#include "storage/line_file.h"
#include "text/strings.h"

namespace dorv::reg {
using ui::MsgButtons;
using ui::MsgIcon;

Form5::Form5(Modul1::RegisterState& register_state) : Form(L"Form5"), register_state_(register_state) {
  move({0, 0, 6135, 3150});
  set_caption(L"Характер расчета");
  Option3.set_caption(L"Расчет решетчатой системы");
  Option1.set_caption(L"Расчет системы произвольной конфигурации   с созданием стандартного файла");
  Option2.set_caption(L"Расчет системы произвольной конфигурации      с подготовкой данных на другом компьютере");
  Command1.set_caption(L"OK");
  Command2.set_caption(L"Cancel");
  set_default_button(&Command1);
  set_cancel_button(&Command2);
  Command1.on_click = [this] { Command1_Click(); };
  Command2.on_click = [this] { Command2_Click(); };
}

void Form5::form_load() {
  ChoicePending = true;
  Option3.set_value(true);
}

void Form5::Command1_Click() {
  const std::wstring kind = Option1.value() ? L"TN" : Option2.value() ? L"TI" : L"R";
  if (kind != L"R" && !Modul1::graphics_link_check()) {
    Modul1::graphics_link_failed();
    return;
  }
  const int result = CreateCalculation(register_state_, kind);
  ChoicePending = result == -1;
  if (result == 0) unload();
}

void Form5::Command2_Click() { unload(); }

void Form5::form_unload() {
  if (!ChoicePending) return;
  Modul1::ClearWorkingFiles();
  release_claimed_number(register_state_);
  form1().set_enabled(true);
  form1().show();
}

namespace {

// The "TI" import: the chosen ".ko2" file and its "kms" and "dwg" twins
// become rezult.ko2, rezult.kms and rezult.dwg. False when nothing was
// imported (the dialog cancelled, a twin missing, a copy failing).
bool import_network(const std::filesystem::path& folder, Modul1::RegisterState& register_state) {
  std::optional<std::filesystem::path> chosen;
  try {
    chosen = ui::host().open_file_dialog({L"Открытие файла", L"*.ko2|*.ko2", folder});
  } catch (const std::exception&) {
    chosen.reset();
  }
  sys::set_current_folder(folder);
  if (!chosen) return false;
  register_state.ChosenImportFile = sys::name_of(*chosen);
  // An export cut while its files were put in place is finished first, so
  // that its network file is never taken with the scheme of another.
  if (const auto cut = sys::finish_cut_export(*chosen)) {
    ui::msg_box(L"Данные не загружены. " + *cut, MsgButtons::OK, MsgIcon::Critical, L"Сообщение");
    return false;
  }
  // The dialog names the file as this machine does: its path is used as it
  // stands, never read as a name of the program, in which a "\" inside a
  // file name would separate folders and name another file.
  const std::string file = chosen->string();
  const std::string stem = file.substr(0, file.size() >= 3 ? file.size() - 3 : 0);
  const std::filesystem::path kms = stem + "kms";
  const std::filesystem::path dwg = stem + "dwg";
  auto not_found = [](const std::filesystem::path& twin) {
    ui::msg_box(L"Не найден файл  " + sys::name_of(twin), MsgButtons::OK, MsgIcon::Critical);
    return false;
  };
  std::error_code ec;
  if (!std::filesystem::is_regular_file(kms, ec)) return not_found(kms);
  if (!std::filesystem::is_regular_file(dwg, ec)) return not_found(dwg);
  // A copy that fails (a full disk) is told; nothing half-imported stays.
  try {
    sys::create_empty(sys::kSchemeFile);
    sys::create_empty(Modul1::kDrawingFile);
    copy_file_atomic(*chosen, sys::resolve(sys::kNetworkExportFile));
    copy_file_atomic(kms, sys::resolve(sys::kSchemeFile));
    copy_file_atomic(dwg, sys::resolve(Modul1::kDrawingFile));
  } catch (const FileError& e) {
    delete_quietly(sys::kNetworkExportFile);
    create_quietly(sys::kSchemeFile);
    create_quietly(Modul1::kDrawingFile);
    ui::msg_box(L"Данные не загружены. " + e.message(), MsgButtons::OK, MsgIcon::Critical, L"Сообщение");
    return false;
  }
  return true;
}

}  // namespace

int CreateCalculation(Modul1::RegisterState& register_state, const std::wstring& kind) {
  Form1& register_window = form1();
  const std::filesystem::path folder = sys::current_folder();
  register_state.CurrentCalcId = kind;
  Modul1::PrepareWorkingFiles();
  register_state.NewCalcId.clear();
  register_state.NewCalcContract.clear();
  register_state.NewCalcObject.clear();
  register_state.ChosenImportFile.clear();

  if (kind == L"TI") {
    if (!import_network(folder, register_state)) {
      sys::set_current_folder(folder);
      return -1;
    }
    Modul1::OpenDrawingVersion(register_state.StoredDrawingPath);
  } else if (kind == L"TN") {
    Modul1::OpenDrawingVersion(register_state.StoredDrawingPath);
  }
  const bool grid = kind == L"R";
  register_state.NewCalcId = L" " + whole_text(register_state.CalcNumberBase + 1) + (grid ? L"-R" : L"-T");
  if (!Modul1::show_calc_form(grid ? Modul1::CalcKind::Grid : Modul1::CalcKind::Arbitrary)) {
    register_window.calc_form_missing(grid ? L'R' : L'T');
    return 0;
  }
  register_window.set_enabled(true);
  return 0;
}

}  // namespace dorv::reg
