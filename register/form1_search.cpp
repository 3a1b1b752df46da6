// "Поиск": the register's list narrowed to the calculations found by
// number, by contract or by a fragment of the object's name (the search
// result karman1), and "Перечень" back to the full list.
#include "register/form1.h"

#include "register/fileops.h"
#include "text/numtext.h"
#include "text/strings.h"

namespace dorv::reg {

// The button reads «Перечень» while a search result is shown and «Поиск» otherwise, so it has to
// be called after every change of SearchResultShown.
void Form1::update_search_caption() {
  Command4.set_caption(register_state_.SearchResultShown ? L"Перечень" : L"Поиск");
}

// The list is not reloaded here, so a caller that wants the full list back has to call
// ReloadRegister afterwards, as Command4_Click does.
void Form1::leave_search_result() {
  delete_quietly(kSearchResultFile);
  register_state_.SearchResultShown = false;
  update_search_caption();
}

// The hits are written before the reload, so ReloadRegister finds the new result file; an empty
// set of hits gives an empty result list.
void Form1::show_search_result(const std::vector<CatalogRecord>& hits) {
  register_state_.SearchResultShown = true;
  update_search_caption();
  write_catalog(kSearchResultFile, hits);
  ReloadRegister();
}

void Form1::Command4_Click() {
  if (register_state_.SearchResultShown) {
    leave_search_result();
    ReloadRegister();
    return;
  }
  const std::wstring cat = catalog();
  // With a missing or empty catalog there is nothing to search, and no question is asked.
  if (!nonempty_file(cat)) return;
  const auto records = read_catalog(cat);
  std::vector<CatalogRecord> hits;

  LastNumberQuery = ui::input_box(
      L"Введите номер расчета или нажмите кнопку Cancel, если хотите найти расчет по номеру договора",
      L"Поиск по номеру расчета", LastNumberQuery);
  // A zero value (Cancel, empty text or no number) passes on to the contract search.
  if (const double number = num_value(LastNumberQuery); number != 0) {
    register_state_.SearchResultShown = true;
    ListView1.clear_items();
    update_search_caption();
    // A record must match the number's value and also contain the typed text in its id; only the
    // first such record is kept.
    for (const auto& r : records)
      if (num_value(r.id) == number && contains(r.id, LastNumberQuery)) {
        hits.push_back(r);
        break;
      }
    write_catalog(kSearchResultFile, hits);
    // The list is filled here directly instead of through ReloadRegister: only the hit is added
    // and selected, and with no hit the list stays empty.
    if (!hits.empty()) ListView1.select(ListView1.add_item({hits[0].id, {hits[0].contract, hits[0].object}}));
    return;
  }

  LastContractQuery = ui::input_box(
      L"Введите номер договора или нажмите кнопку Cancel, если хотите найти расчет по фрагменту наименования объекта",
      L"Поиск по номеру договора", LastContractQuery);
  if (const double contract = num_value(LastContractQuery); contract != 0) {
    for (const auto& r : records)
      if (num_value(r.contract) == contract) hits.push_back(r);
    show_search_result(hits);
    return;
  }

  LastFragmentQuery = ui::input_box(
      L"Введите фрагмент названия объекта или нажмите кнопку Cancel, если хотите отказаться от поиска",
      L"Поиск по фрагменту названия объекта", LastFragmentQuery);
  if (!LastFragmentQuery.empty()) {
    for (const auto& r : records)
      if (contains_ignore_case(r.object, LastFragmentQuery)) hits.push_back(r);
    show_search_result(hits);
    return;
  }
  // Every question was cancelled or left empty, so the full list comes back.
  delete_quietly(kSearchResultFile);
  ReloadRegister();
}

}  // namespace dorv::reg
