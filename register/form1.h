// The register window: the program's main window with the list of completed
// calculations. Loading it prepares the program folder; unloading it ends the
// program (the front end ends its run when Form1 is no longer loaded).
#pragma once
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/form.h"
#include "register/catalog.h"
#include "register/modul1.h"
#include "storage/lock_file.h"

namespace dorv::reg {

// ---- the register window's files in the program folder ----
// The executor's name.
inline constexpr const wchar_t* kExecutorNameFile = L"sign.txt";
// Its presence switches the all-users mirror off.
inline constexpr const wchar_t* kNoMirrorFile = L"nozapas.txt";
// The folder of a register shared with other workstations, on its first
// line (RegisterPrefix).
inline constexpr const wchar_t* kRegisterPrefixFile = L"ined1";
// The counter of the numbers given out, in the register folder.
inline constexpr const wchar_t* kNumberCounterFile = L"ined";
// The example pack: the index of its files (name and length each) and their
// bytes one after another.
inline constexpr const wchar_t* kExamplePackIndex = L"demo.ini";
inline constexpr const wchar_t* kExamplePack = L"demo";
// The lock of the program folder, held by the running program for its whole
// run (storage/lock_file.h).
inline constexpr const wchar_t* kProgramFolderLock = L"dorv.lck";
// Created and deleted at the start to learn whether the program folder can
// be written to.
inline constexpr const wchar_t* kWriteTestFile = L"test";

class Form5;

// The calculations stored in a folder, as the catalog's check and its
// rebuild both take them, and the stored files that hold another
// calculation than their name says.
struct StoredScan {
  std::vector<CatalogRecord> records;
  struct Foreign {
    std::wstring file, id;  // the stored input file, the identifier it holds
  };
  std::vector<Foreign> foreign;
};

class Form1 : public ui::Form {
 public:
  // The window works on the register state it is handed, the one that the
  // calculation forms and the printing share with it for the whole run; the
  // program hands it Modul1::Register, which Modul1's procedures work on too.
  // A new window starts that state anew and installs its hooks in it.
  explicit Form1(Modul1::RegisterState& register_state);
  ~Form1() override;

  // The last texts asked for by "Поиск", offered again by the next search.
  std::wstring LastNumberQuery;
  std::wstring LastContractQuery;
  std::wstring LastFragmentQuery;

  // ---- controls ----
  ui::ListView& ListView1 = add<ui::ListView>(L"ListView1", {120, 120, 8760, 6120});
  ui::CommandButton& Command1 = add<ui::CommandButton>(L"Command1", {9060, 120, 1935, 735});
  ui::CommandButton& Command2 = add<ui::CommandButton>(L"Command2", {9060, 975, 1935, 735});
  ui::CommandButton& Command4 = add<ui::CommandButton>(L"Command4", {9060, 1830, 1935, 735});
  ui::CommandButton& Command5 = add<ui::CommandButton>(L"Command5", {9060, 2685, 1935, 735});
  ui::CommandButton& Command6 = add<ui::CommandButton>(L"Command6", {9060, 3540, 1935, 735});
  ui::CommandButton& Command3 = add<ui::CommandButton>(L"Command3", {9060, 5505, 1935, 735});

  // The kind dialog of a new calculation.
  Form5& form5() { return *form5_; }

  // ---- procedures ----
  // Compacts the catalog, fills the list from karman1 or the catalog, updates
  // HighestCalcNumber and selects the last item.
  void ReloadRegister();
  // Writes the example pack demo.ini + demo into a register that holds
  // nothing yet, under its lock: every file but prr.kat goes behind the
  // prefix, and then prr.kat becomes the register's catalog with the
  // records of the examples whose input and report are there. A file that
  // exists is never replaced; what could not be written is told; a missing
  // pack is an empty one.
  void UnpackExamplePack(const std::wstring& prefix);
  // Back to the full list: deletes karman1, search flag 0, caption "Поиск".
  void leave_search_result();
  // A calculation form stores its record: a new calculation first leaves the
  // search result; the record then replaces its old one in karman1 (when it
  // exists) and in the catalog, which is changed under the register's lock.
  void save_catalog_record(const CatalogRecord& record);
  // A calculation form keeps its calculation: the working files replace the
  // stored files first, all or none also across a crash, and only then does
  // the catalog take the record. Every failure is told in one box; false
  // when the calculation could not be stored (what was stored before stays as
  // it was). Characters that the files cannot hold are told by field before
  // storing.
  bool store_calculation(const CatalogRecord& record, const Modul1::StoreOptions& options = {});
  // A calculation form has closed (or could not be shown): working files
  // cleared, list reloaded, OpenedFromRegister false, the window shown.
  void calculation_closed();
  // No form of this kind ('R' grid, 'T' arbitrary) is installed yet: tells
  // the user so, then returns as from a closed calculation form.
  void calc_form_missing(wchar_t kind);

  // ---- event procedures ----
  void Command1_Click();  // edit the selected calculation
  void Command2_Click();  // new calculation
  void Command3_Click();  // exit
  void Command4_Click();  // search / back to the full list
  void Command5_Click();  // delete
  void Command6_Click();  // executor
  void ListView1_ItemClick();
  void ListView1_DblClick();

 protected:
  void form_load() override;
  void query_unload(bool& cancel, ui::UnloadMode mode) override;
  void form_unload() override;

 private:
  std::wstring catalog() const { return register_state_.RegisterPrefix + kCatalogFile; }
  // The register holds no calculation, no catalog and has given out no
  // number: the example pack may go into it.
  bool register_is_new() const;
  // ---- the start-up's steps, in their order
  // Makes the program folder the current folder; false when it cannot be
  // entered.
  bool enter_program_folder();
  // Takes the program folder's lock for the run; a folder that another
  // running program holds is told, and the program ends.
  void hold_program_folder();
  // The write probe: a file created and deleted in the program folder.
  static bool program_folder_writable();
  // Tells the user that the program folder cannot be worked in, and ends
  // the program.
  void refuse_program_folder();
  // ExecutorName from sign.txt, asked for (and kept) when it is missing.
  void take_executor();
  // RegisterPrefix from ined1; one that is there and cannot be read is told
  // and ends the program.
  void read_register_prefix();
  // The stored calculations made ready to be listed: the start's copy of the
  // mirror, the catalog made anew or mended, the register's folders, and on
  // a first start the example pack. The error of a catalog that could not
  // be made anew, for the start to tell.
  std::optional<FileError> prepare_stored_calculations();
  // The start's copy between the all-users mirror and perform
  // (storage/mirror_copy.h), under the mirror's lock, and what it left out,
  // told.
  void copy_mirror_at_start();
  // perform and versii in the program folder, and perform of a shared
  // register, when they are missing.
  void make_register_folders();
  // The folders of the stored calculations that an earlier version made
  // under its user's umask, opened as they are made now
  // (storage/shared_folder.h), at that user's start.
  void widen_storage_folders();
  // A copy of a catalog kept for the user in the register's folder (prr1.kat,
  // prr2.kat); the program never reads it.
  void copy_for_user(const std::wstring& from, const std::wstring& to);
  // The calculations stored in a folder, as the catalog's rebuild takes
  // them.
  static StoredScan scan_stored(const std::wstring& folder);
  // Tells the user of such files, each once in the program's run.
  void tell_foreign_files(const std::vector<StoredScan::Foreign>& foreign);
  // Makes the program's catalog anew from its stored calculations when it is
  // missing or empty; the file error when it could not be written.
  std::optional<FileError> rebuild_catalog();
  // A catalog cut inside a record, or one without calculations that are
  // stored, is kept beside under another name and made anew from the stored
  // calculations; the user is told.
  void repair_catalog();
  void update_search_caption();
  void show_search_result(const std::vector<CatalogRecord>& hits);
  // Chooses the new calculation's number under the register's lock and
  // holds it by creating its stored input file; false (told) when none can
  // be had.
  bool take_new_number();
  void fill_list();
  // Some file of calculation n is stored, here or in the mirror.
  bool number_stored(long long n) const;
  Modul1::RegisterState& register_state_;
  std::unique_ptr<Form5> form5_;
  int closings_ = 0;  // calculation forms closed so far
  std::set<std::wstring> foreign_told_;
  HeldLocks program_folder_lock_;
};

// The register window of the running program, as the other forms reach it; there
// is one while a Form1 object exists.
Form1& form1();
bool has_form1();

}  // namespace dorv::reg
