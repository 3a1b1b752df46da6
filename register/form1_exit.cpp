// "Выход": the user's copy of the catalog, the drawing versions and the
// working files of the run go when the register window unloads.
#include "register/form1.h"

#include "platform/files.h"
#include "platform/host.h"
#include "platform/program_files.h"
#include "register/fileops.h"

namespace dorv::reg {
using ui::MsgButtons;
using ui::MsgIcon;

// Closing goes through query_unload, which may cancel it, and then form_unload; once Form1 is
// unloaded, the run ends.
void Form1::Command3_Click() { unload(); }

void Form1::query_unload(bool& cancel, ui::UnloadMode) {
  // The user's copy of the catalog is made only when a register prefix is set and its stored
  // folder exists.
  if (!register_state_.RegisterPrefix.empty() &&
      sys::folder_exists(register_state_.RegisterPrefix + Modul1::kStoredFolder))
    copy_for_user(kCatalogFile, register_state_.RegisterPrefix + kCatalogCopyAtExit);
  // Any exception while deleting the drawing versions cancels the unload, so the program stays
  // open until the user closes those drawing files.
  try {
    const std::wstring versions = std::wstring(Modul1::kDrawingVersionsFolder) + L"\\";
    if (!sys::dir(versions + L"*.dwg").empty()) sys::delete_files(versions + L"*.dwg");
    if (!sys::dir(versions + L"*.bak").empty()) sys::delete_files(versions + L"*.bak");
  } catch (const std::exception&) {
    ui::msg_box(L"Для дальнейшей нормальной работы программы необходимо закрыть открытые в программе Autocad файлы "
                L"расчетных схем",
                MsgButtons::OK, MsgIcon::Critical, L"Сообщение");
    cancel = true;
  }
}

void Form1::form_unload() {
  // The search result karman1 goes too, so the next run's list is filled from the catalog rather
  // than from this run's search.
  for (const wchar_t* name :
       {kSearchResultFile, L"prom", sys::kRunFlagFile, sys::kProblemScratchFile, sys::kSolverInputFile,
        sys::kProblemWithoutFeedFile, sys::kSolverAnswerFile, kWriteTestFile, L"test.txt", L"a", L"b",
        kCatalogCopyAtStart, kListFileCopy, kListRecordsCopy})
    delete_quietly(name);
}

}  // namespace dorv::reg
