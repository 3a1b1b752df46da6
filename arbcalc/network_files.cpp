#include "arbcalc/network_files.h"

#include "arbmodel/form_texts.h"
#include "platform/network_export.h"
#include "platform/program_files.h"

namespace dorv::arb {

namespace {

std::wstring cannot_write_problem(const std::wstring& name) {
  return L"Не удается записать файл задачи расчета " + name + L". Исходные данные расчета не загружены.";
}

}  // namespace

NetworkImport import_network(Form4State& s, NetworkFormTexts& f, const std::wstring& stored_input_path) {
  // An export cut while its files were put in place is finished first: an
  // export present is imported, and never its network file with another
  // export's scheme.
  if (const auto cut = sys::finish_cut_export(sys::resolve(sys::kNetworkExportFile)))
    return refused_import(*cut + L" Исходные данные расчета не изменены.");
  const ImportSource source = sys::file_exists(sys::kNetworkExportFile)
                                  ? ImportSource{true, read_file_lines(sys::kNetworkExportFile)}
                                  : ImportSource{false, read_file_lines(s.imported.NetworkFileName)};
  // The import works on copies, kept once its files are written.
  Form4State state = s;
  NetworkFormTexts texts = f;
  NetworkImportLines r = import_network_lines(state, texts, source, stored_input_path);
  if (r.shown.left_as_it_was) return r.shown;

  const ImportWrites& w = r.writes;
  if (w.problem_without_feed && !write_file_lines(sys::kProblemWithoutFeedFile, *w.problem_without_feed))
    return refused_import(cannot_write_problem(sys::kProblemWithoutFeedFile));
  if (w.problem && !write_file_lines(sys::kSolverInputFile, *w.problem))
    return refused_import(cannot_write_problem(sys::kSolverInputFile));
  if (w.network) {
    if (!write_file_lines(s.imported.NetworkFileName, *w.network)) {
      // spr.in is the new network's by now: the next run imports again.
      s.imported.NetworkLoaded = false;
      return refused_import(L"Не удается записать файл " + s.imported.NetworkFileName +
                            L". Исходные данные расчета не изменены.");
    }
    try {
      sys::delete_if_exists(sys::kNetworkExportFile);
    } catch (const FileError&) {
      // The network data file holds the export already: one left behind is
      // imported again next time.
    }
  }
  s = std::move(state);
  f = std::move(texts);
  return std::move(r.shown);
}

}  // namespace dorv::arb
