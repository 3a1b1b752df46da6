// The register window: its controls and their events, the program's start-up
// in the program folder (the mirror, the catalog's repair and the example pack
// have files of their own) and the executor who signs the reports.
#include "register/form1.h"

#include "platform/files.h"
#include "platform/host.h"
#include "platform/run_record.h"
#include "register/fileops.h"
#include "register/form5.h"
#include "register/modul1.h"
#include "register/registerlock.h"
#include "register/cut_saves.h"
#include "register/number_claim.h"
#include "storage/line_file.h"
#include "storage/shared_folder.h"
#include "text/codepage.h"
#include "text/strings.h"

namespace dorv::reg {
using ui::MsgButtons;
using ui::MsgIcon;

namespace {

Form1* g_form1 = nullptr;

}  // namespace

Form1& form1() {
  if (!g_form1) throw std::logic_error("the register window does not exist");
  return *g_form1;
}

bool has_form1() { return g_form1 != nullptr; }

Form1::Form1(Modul1::RegisterState& register_state)
    : Form(L"Form1"), register_state_(register_state), form5_(std::make_unique<Form5>(register_state)) {
  g_form1 = this;
  // A register window starts the program's run: nothing is selected yet.
  register_state_ = {};
  register_state_.store_calculation = [this](const CatalogRecord& record, const Modul1::StoreOptions& options) {
    return store_calculation(record, options);
  };
  register_state_.calculation_closed = [this] { calculation_closed(); };
  move({0, 0, 11235, 6780});
  set_caption(L"ВИРН-Дорв " + register_state_.ProgramVersion + L" - Перечень выполненных расчетов");
  Command1.set_caption(L"   Редактир.    расчета");
  Command2.set_caption(L"Новый  расчет");
  Command3.set_caption(L" Выход");
  Command4.set_caption(L"Поиск");
  Command5.set_caption(L"Удаление");
  Command6.set_caption(L" Исполнитель  ");
  Command1.on_click = [this] { Command1_Click(); };
  Command2.on_click = [this] { Command2_Click(); };
  Command3.on_click = [this] { Command3_Click(); };
  Command4.on_click = [this] { Command4_Click(); };
  Command5.on_click = [this] { Command5_Click(); };
  Command6.on_click = [this] { Command6_Click(); };
  ListView1.on_item_click = [this](int) { ListView1_ItemClick(); };
  ListView1.on_dbl_click = [this] { ListView1_DblClick(); };
}

Form1::~Form1() {
  if (g_form1 != this) return;
  g_form1 = nullptr;
  register_state_.store_calculation = nullptr;
  register_state_.calculation_closed = nullptr;
}

// ---------------------------------------------------------------- start-up

void Form1::form_load() {
  // The program folder is the current folder from here on; every file name
  // below is relative to it. A folder that cannot be entered or written to
  // ends the program.
  bool usable = enter_program_folder();
  if (usable) hold_program_folder();
  if (usable) Modul1::ClearWorkingFiles();
  register_state_.ProgramVersion = L"5.4.0";
  set_caption(L"ВИРН-Дорв " + register_state_.ProgramVersion + L" - Перечень выполненных расчетов");
  if (!usable || !program_folder_writable()) refuse_program_folder();
  take_executor();
  register_state_.StorageFolder =
      sys::file_exists(kNoMirrorFile) ? std::wstring() : sys::all_users_folder() + L"\\VIRN-Dorv\\Perform";
  read_register_prefix();
  widen_storage_folders();
  // A save that a crash cut short is finished or undone before anything
  // reads or copies the stored calculations, and a lock its program left
  // goes with it; the number of a new calculation that the last run left
  // unsaved is given back.
  recover_saves_at_start(register_state_);
  clear_dead_storage_locks(register_state_);
  give_back_number_of_a_cut_run();
  const std::optional<FileError> rebuild_failed = prepare_stored_calculations();
  // Something standing at the catalog's name is told by the list load.
  // Without it the register would list nothing although calculations are
  // stored, and say nothing: the user must know why. The next start tries
  // again.
  if (rebuild_failed && !sys::file_exists(kCatalogFile) && !sys::folder_exists(kCatalogFile))
    ui::show_file_error(*rebuild_failed);
  ReloadRegister();
}

bool Form1::enter_program_folder() {
  try {
    sys::set_current_folder(Modul1::program_folder());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void Form1::hold_program_folder() {
  // The working files belong to the program folder: a second copy of the
  // program there would clear and store the first one's. It is told which
  // program holds the folder and does not go on; the lock dies with its
  // holder. A command file that outlived the program before this one is
  // ended before the working files are cleared under it.
  program_folder_lock_ = take_program_folder_lock(kProgramFolderLock);
  sys::end_earlier_command_run(sys::current_folder());
}

bool Form1::program_folder_writable() {
  try {
    sys::create_empty(kWriteTestFile);
    sys::delete_file(kWriteTestFile);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void Form1::refuse_program_folder() {
  ui::msg_box(L"У Вас недостаточно прав на работу в каталоге программы!\r\nРабота невозможна.", MsgButtons::OK,
              MsgIcon::Critical, L"Предупреждение");
  ui::end_program(75);
}

void Form1::take_executor() {
  if (sys::file_exists(kExecutorNameFile)) {
    register_state_.ExecutorName = nonempty_file(kExecutorNameFile) ? first_line(kExecutorNameFile) : std::wstring();
    return;
  }
  register_state_.ExecutorName =
      ui::input_box(L"Укажите инициалы и фамилию исполнителя расчетов на Вашем компьютере", L"Исполнитель");
  // A name that cannot be kept is still used for this run; the start goes on.
  try {
    write_lines_atomic(sys::resolve(kExecutorNameFile), {register_state_.ExecutorName});
  } catch (const FileError& e) {
    ui::show_file_error(e);
  }
}

std::optional<FileError> Form1::prepare_stored_calculations() {
  // A first start unpacks the example pack and goes through the mirror and
  // the rebuild once more; a second pass never unpacks again.
  std::optional<FileError> rebuild_failed;
  for (int pass = 0;; ++pass) {
    copy_mirror_at_start();
    rebuild_failed = rebuild_catalog();
    delete_quietly(kSearchResultFile);
    read_register_prefix();
    make_register_folders();
    if (ListView1.columns().empty()) {
      ListView1.add_column(L"Номер", 800);
      ListView1.add_column(L"Дог.", 800);
      ListView1.add_column(L"Объект", 30000);
    }
    repair_catalog();
    if (sys::file_exists(catalog())) copy_for_user(catalog(), register_state_.RegisterPrefix + kCatalogCopyAtStart);
    if (sys::file_exists(kCatalogFile) || pass > 0) return rebuild_failed;
    UnpackExamplePack(register_state_.RegisterPrefix + Modul1::kStoredFolder + L"\\");
  }
}

void Form1::make_register_folders() {
  // A shared register gets its stored calculations' folder as the program
  // folder does: the examples and every new calculation go there. The
  // shared folder itself is never made; one that is not there is not
  // reached.
  std::vector<std::wstring> folders = {Modul1::kStoredFolder, Modul1::kDrawingVersionsFolder};
  if (!register_state_.RegisterPrefix.empty())
    folders.push_back(register_state_.RegisterPrefix + Modul1::kStoredFolder);
  for (const auto& folder : folders) {
    try {
      if (!sys::folder_exists(folder)) sys::make_folder(folder);
    } catch (const FileError&) {
      // The program folder was found writable above; a folder that still
      // cannot be made is named by the first save, example or drawing copy
      // that needs it.
    }
  }
}

void Form1::widen_storage_folders() {
  const StoragePlaces places = Modul1::storage_places(register_state_);
  for (const auto& folder : {places.computer_folder, places.mirror, places.program_perform, places.register_perform,
                             sys::resolve(Modul1::kDrawingVersionsFolder)})
    if (!folder.empty()) widen_shared_folder(folder);
}

void Form1::read_register_prefix() {
  // An ined1 that is there but cannot be read must not leave the program
  // working on its own register while the shared one gets nothing.
  try {
    if (const auto prefix = needed_first_line(kRegisterPrefixFile)) register_state_.RegisterPrefix = *prefix;
  } catch (const FileError& e) {
    ui::msg_box(e.message() + L"\r\nБез него неизвестно, в какой папке перечень расчетов. Работа невозможна.",
                MsgButtons::OK, MsgIcon::Critical, L"Предупреждение");
    ui::end_program(75);
  }
}

void Form1::copy_for_user(const std::wstring& from, const std::wstring& to) {
  // Under the lock like everything written into the register's folder: a
  // recovery there takes every temporary file it finds for a crash's.
  try {
    RegisterLock lock(register_state_.RegisterPrefix);
    copy_quietly(from, to);
  } catch (const RegisterBusy&) {
    // Told by the lock; the copy is made the next time.
  } catch (const FileError&) {
    // No room for the lock file: no copy this time.
  }
}

// ---------------------------------------------------------------- executor

void Form1::Command6_Click() {
  const std::wstring name = trim(nonempty_file(kExecutorNameFile) ? first_line(kExecutorNameFile) : std::wstring());
  register_state_.ExecutorName =
      ui::input_box(L"Исполнитель расчетов на данном компьютере \r\n" + name +
                        L".\r\nПри необходимости изменить исполнителя расчетов укажите его инициалы и "
                        L"фамилию и нажмите кнопку OK",
                    L"Исполнитель", name);
  if (!register_state_.ExecutorName.empty())
    write_lines_atomic(sys::resolve(kExecutorNameFile), {register_state_.ExecutorName});
}

}  // namespace dorv::reg
