// Form4's closing: the fields into the head lines of the network data file,
// and the calculation offered for storing in the register.
#include "arbform/form4.h"

#include <algorithm>

#include "arbcalc/network_files.h"
#include "arbmodel/head_lines.h"
#include "arbmodel/network_file.h"
#include "platform/host.h"
#include "platform/program_files.h"
#include "register/modul1.h"
#include "text/strings.h"

namespace dorv::arb {
namespace Modul1 = reg::Modul1;
using ui::MsgButtons;
using ui::MsgIcon;

std::vector<std::wstring> Form4::input_texts() const {
  std::vector<std::wstring> out;
  for (const ui::TextBox* t : {&Text8, &Text3, Text1[0], Text1[1], Text1[2], Text1[3], &Text9, &Text10, &Text11,
                               &Text12, &Text13, &Text14, &Text15, &Text16, &Text17, &Text18, &Text19})
    out.push_back(t->text());
  return out;
}

// The edited fields into the head lines of rezult1.txt; the network and the
// last run's results after them stay as they are.
bool Form4::store_input_data() {
  auto lines = read_file_lines(sys::kNetworkDataFile);
  if (lines && lines->size() >= static_cast<std::size_t>(kHeadLines)) {
    const auto head = head_lines_of(run_texts(), state.imported);
    std::copy(head.begin(), head.end(), lines->begin());
    if (write_file_lines(sys::kNetworkDataFile, *lines)) return true;
  }
  ui::msg_box(L"Исходные данные расчета не сохранены: файл исходных данных расчета (rezult1.txt) не удается "
              L"прочитать или записать.",
              MsgButtons::OK, MsgIcon::Critical, L"Сообщение");
  return false;
}

bool Form4::store_calculation() {
  // The identifier comes from the register, never from the editable field.
  const std::wstring id =
      register_state_.OpenedFromRegister ? register_state_.CurrentCalcId : register_state_.NewCalcId;
  // A network data file without its results block could never be opened
  // again: it must not replace the stored calculation.
  const auto data = read_file_lines(sys::kNetworkDataFile);
  if (!data || std::none_of(data->begin(), data->end(), [](const std::wstring& l) { return contains(l, L"#####4"); })) {
    ui::msg_box(L"Расчет " + trim(id) + L" не сохранен: файл исходных данных расчета (rezult1.txt) пуст или неполон. "
                L"Сохраненный ранее расчет не изменен.",
                MsgButtons::OK, MsgIcon::Critical, L"Сообщение");
    return false;
  }
  return register_state_.store_calculation({L" " + trim(id), ltrim(Text8.text()), ltrim(Text3.text())}, {});
}

bool Form4::close_calculation() {
  // Input edited with no run since the import: the edits are offered for
  // storing as the grid form offers its input.
  if (!state.run.CalculationStarted && state.imported.NetworkLoaded && input_texts() != state.imported.LoadedInputTexts) {
    if (ui::msg_box(L"Расчет не выполнялся. Сохранить исходные данные?", MsgButtons::YesNo, MsgIcon::Question,
                    L"Сохранение исходных данных") != ui::MsgResult::Yes)
      return true;
    // A save that does not happen leaves the working file as the form had it.
    Modul1::WorkingFileBeforeSave data(sys::kNetworkDataFile);
    if (!store_input_data() || !Modul1::store_on_closing([this] { return store_calculation(); })) return false;
    data.saved();
    return true;
  }
  // A calculation is offered for storing once it has been run, or when this
  // opening imported an export, which exists nowhere else.
  if (state.run.CalculationStarted || (state.imported.ExportImported && state.imported.NetworkLoaded))
    return ui::msg_box(L"Сохранить расчет?", MsgButtons::YesNo, MsgIcon::Question, L"Сохранение расчета") !=
               ui::MsgResult::Yes ||
           Modul1::store_on_closing([this] { return store_calculation(); });
  return true;
}

void Form4::query_unload(bool& cancel, ui::UnloadMode) {
  // A save that did not happen keeps the form open with its calculation:
  // the user may save again, or answer "Нет" to leave without saving.
  cancel = !close_calculation();
}

void Form4::form_unload() {
  state.imported.GivenInletHead = 0;
  register_state_.calculation_closed();
}

}  // namespace dorv::arb
