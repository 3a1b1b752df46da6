// The shared module of the desktop program: the one state that the register
// shares with the calculation forms for the whole run, and the procedures
// that they share (working files, storage, graphics link, look-ups).
//
// File names are the program's own: relative to the program folder (the
// current folder once the register has started), "\" separating folders.
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/program_files.h"
#include "register/catalog.h"
#include "text/itemreader.h"
#include "storage/recovery_rule.h"
#include "storage/save_set.h"
#include "storage/line_file.h"

namespace dorv::reg::Modul1 {

// ---- the shared state ----
// What a calculation form stores when the user keeps the calculation.
struct StoreOptions {
  std::wstring input_file = sys::kNetworkDataFile;  // the grid form stores rezult2.txt
  bool scheme_and_drawing = true;            // rezult.kms and rezult.dwg, when they exist
  bool mirror = true;                        // also into StorageFolder, when it is set
};

// The one state that the register shares with the calculation forms and
// the printing: what the register window knows of the calculation being
// opened or made, and what a form or the printing leaves for the others.
// The program has one, Modul1::Register: each form is handed it when it is
// made and works on it through that reference, never on a copy; Modul1's
// procedures and the printing read it as Modul1::Register.
struct RegisterState {
  std::wstring ExecutorName;
  std::wstring RegisterPrefix;  // folder (ending in its separator) of a shared register, or empty
  std::wstring ProgramVersion = L"5.4.0";
  // The record chosen in the list: its identifier as the list shows it, its
  // contract and object.
  std::wstring SelectedCalcNumber;
  std::wstring SelectedContract;
  std::wstring SelectedObject;
  bool OpenedFromRegister = false;  // the open calculation came from the list, not "new"
  long long CalcNumberBase = 0;     // the highest number taken; a new calculation gets the next
  bool SearchResultShown = false;   // the list shows the search result karman1 (the button reads "Перечень")
  // The highest calculation number a list load has met; it never decreases.
  int HighestCalcNumber = 0;
  // The open calculation's identifier as the list shows it, or the kind code
  // "R", "TN", "TI" while a new calculation is being created.
  std::wstring CurrentCalcId;
  // The calculation being created: " 42-R" (a blank, the number, the kind),
  // its contract and object (empty), and the ".ko2" file chosen for "TI".
  std::wstring NewCalcId;
  std::wstring NewCalcContract;
  std::wstring NewCalcObject;
  std::wstring ChosenImportFile;
  // The stored files of the open (or new) calculation: RegisterPrefix +
  // "perform\" + N + "in.prr", "res.prr", ".kms", ".dwg", "angl.txt".
  std::wstring StoredInputPath;
  std::wstring StoredReportPath;
  std::wstring StoredSchemePath;
  std::wstring StoredDrawingPath;
  std::wstring StoredNamePath;
  // The empty stored input file by which the new calculation holds its number
  // (created exclusively, so that no other workstation takes the number);
  // empty when no number is held.
  std::wstring ClaimedInputPath;
  // The all-users mirror of the perform folder; empty when switched off.
  std::wstring StorageFolder;
  // "1" Russian report, "2" English report, empty: the print set-up was cancelled.
  std::wstring PrintLanguage;
  // The English object name as the printing procedures last read it.
  std::wstring EnglishObjectName;
  // The results view file that the calculation forms open ("flrez.txt").
  std::wstring ResultsViewFile;
  // Numbered drawing copies made in this run.
  int DrawingCounter = 0;
  // What the register window does for a calculation form, installed by the
  // window while it exists: keeps the form's calculation, and takes the
  // program back when the form has closed. Keeping it tells the user of
  // every failure, and returns whether the calculation is stored: true also
  // for a save whose files are in place and whose end the recovery
  // finishes; false when nothing was stored (the user gave up waiting for
  // the register, another workstation took its lock over, a step failed),
  // and the form then stays open with its calculation.
  std::function<bool(const CatalogRecord&, const StoreOptions&)> store_calculation;
  std::function<void()> calculation_closed;
};
inline RegisterState Register;

// The program folder that the register makes current at start-up; empty
// means the folder of the executable.
inline std::filesystem::path ProgramFolder;
std::filesystem::path program_folder();

// Every variable back to its value at program start (tests start anew).
void reset();

// ---- working files and storage ----
// The folder of the stored calculations, in the program folder and behind
// RegisterPrefix.
inline constexpr const wchar_t* kStoredFolder = L"perform";
// The working drawing of the open calculation (stored as <N>.dwg), and the
// empty drawing a new calculation starts from.
inline constexpr const wchar_t* kDrawingFile = L"rezult.dwg";
inline constexpr const wchar_t* kDrawingTemplate = L"format22.dwg";
// The ".bak" twins of the working files, copied from the stored files
// beside them: the stored input, the report, the scheme, the drawing and the
// English object name.
inline constexpr const wchar_t* kInputTwin = L"rezult.bak";
inline constexpr const wchar_t* kReportTwin = L"rezres.bak";
inline constexpr const wchar_t* kSchemeTwin = L"rezkms.bak";
inline constexpr const wchar_t* kDrawingTwin = L"rezdwg.bak";
inline constexpr const wchar_t* kEnglishNameTwin = L"nazangl.bak";
// The stored files of a calculation after its number: its input, its
// report, its scheme, its drawing and its English object name.
inline constexpr const wchar_t* kStoredInputSuffix = L"in.prr";
inline constexpr const wchar_t* kStoredReportSuffix = L"res.prr";
inline constexpr const wchar_t* kStoredSchemeSuffix = L".kms";
inline constexpr const wchar_t* kStoredDrawingSuffix = L".dwg";
inline constexpr const wchar_t* kStoredNameSuffix = L"angl.txt";
inline constexpr const wchar_t* kStoredSuffixes[] = {kStoredInputSuffix, kStoredReportSuffix, kStoredSchemeSuffix,
                                                     kStoredDrawingSuffix, kStoredNameSuffix};
// The five StoragePaths of calculation number n.
void set_storage_paths(long long n);
// The stored files of calculation n in the register of `state` and in its
// mirror; in the register alone.
std::vector<std::wstring> stored_files(const RegisterState& state, long long n);
std::vector<std::wstring> register_files(const RegisterState& state, long long n);
// Calculation n's stored file of that suffix in the mirror of `state`.
std::wstring mirror_file(const RegisterState& state, long long n, const wchar_t* suffix);
// The folders of the storage of `state`, as they are on the disk.
StoragePlaces storage_places(const RegisterState& state);
// Creates the working files of the open or new calculation and, for one
// opened from the register, copies its stored files into them and into
// their ".bak" twins. Throws sys::FsError (after every copy was tried) when
// a stored file could not be copied.
void PrepareWorkingFiles();
// Deletes the working files that exist; never fails.
void ClearWorkingFiles();

// A working file as a closing form found it, before the form writes its
// input into it for a save: put back as it was unless the save happened
// (saved()), so that a form left open after a save that did not happen
// keeps its working files as they were. Never fails: a file that could not
// be read is left as the save left it.
class WorkingFileBeforeSave {
 public:
  explicit WorkingFileBeforeSave(const wchar_t* name);
  ~WorkingFileBeforeSave();
  WorkingFileBeforeSave(const WorkingFileBeforeSave&) = delete;
  WorkingFileBeforeSave& operator=(const WorkingFileBeforeSave&) = delete;
  void saved() { saved_ = true; }

 private:
  std::filesystem::path path_;
  bool known_ = false;                // what stood at the name could be read, or nothing stood there
  std::optional<std::string> bytes_;  // nothing: there was no file
  bool saved_ = false;
};

// A calculation form's save on closing: whether the calculation is stored.
// The register tells every failure of the storage itself, a save cut short
// included; an error that escapes `store` stopped the save before it stored
// anything, and is told as such.
bool store_on_closing(const std::function<bool()>& store);

// The catalog's part of a save: the calculation's record, and how the
// register enters it (with its search list) once every file is in place.
struct CatalogEntry {
  CatalogRecord record;
  std::function<void()> enter;
};
// Copies the working files to the StoragePaths (and the mirror) as one: every
// copy is written beside its stored file first, and only when all are written
// do they replace the stored files, so that a failed copy (a full disk)
// leaves every stored file as it was; a crash at any moment leaves the
// calculation wholly as it was or, once the recovery has run
// (register/cut_saves.h), wholly new with its record in the catalog.
// The English name file follows the working one: when nazangl.txt no longer
// exists the stored name file is deleted with the others. What an earlier
// save cut short is finished first. A stored number listed as deleted is
// deleted no more once the files are in place (register/deleted_calculations.h).
// The mirror is a second copy: when its part is refused before the save is
// decided (a mirror folder this user may not write), or an earlier save of
// the mirror's files cannot be finished, the calculation is stored without
// it, and the sentence saying why the mirror was not updated is returned.
// The caller holds the ChangeLocks (register/change_locks.h), and
// `locks_still_held` throws when they are no longer its own: it is asked
// once every file is written beside its stored one, before the save is
// decided (Undecided: nothing is then stored), and once the files are in
// place, before anything else is written (FilesInPlace: the recovery then
// does the rest).
// Throws sys::FsError naming the file whose copy failed, StoreUnfinished
// when the files could not all be put in place, SaveBlocked when an earlier
// save of the register's files cannot be finished, and what entry->enter
// and locks_still_held throw.
enum class SaveMoment { Undecided, FilesInPlace };
std::optional<std::wstring> store_working_files(RegisterState& state, const StoreOptions& options = {},
                                                const CatalogEntry* entry = nullptr,
                                                const std::function<void(SaveMoment)>& locks_still_held = {});
// A save or deletion that failed after it had begun to replace the stored
// files: those not yet in place wait beside them, and the next save, deletion
// or start puts them in place.
class StoreUnfinished : public sys::FsError {
 public:
  using sys::FsError::FsError;
};
// A save that a crash cut short and that cannot be finished stands in the
// way of the files it names: nothing of them was saved or deleted now. Its
// what() and text() say which journal it is and what the user may do.
class SaveBlocked : public std::runtime_error {
 public:
  explicit SaveBlocked(const StuckSave& stuck);
  const std::wstring& text() const { return text_; }

 private:
  std::wstring text_;
};
// Deletes the stored files of calculation n (in the register and in the
// mirror) as one, all or none also across a crash, and then takes its
// record out of the catalog through `unlist`; a crash after the files began
// to go is finished by the next recovery, record and all. A mirror that
// refuses its part is left out as a save leaves it out, and keeps its copy
// (why, for the user, is returned); the register's list of deleted
// calculations keeps that copy from coming back. The caller holds the
// ChangeLocks. Throws as store_working_files does.
std::optional<std::wstring> delete_stored_calculation(RegisterState& state, long long n, const CatalogRecord& record,
                                                      const std::function<void()>& unlist);

// ---- graphics application and viewer ----
// The graphics application's link file.
inline constexpr const wchar_t* kGraphicsLinkFile = L"dorv54.lsp";
// The folder of the numbered drawing copies handed to the drawing viewer.
inline constexpr const wchar_t* kDrawingVersionsFolder = L"versii";
// The report as the results viewer shows it.
inline constexpr const wchar_t* kResultsViewFile = L"flrez.txt";
// The graphics application's link file dorv54.lsp exists and is not empty.
bool graphics_link_check();
// The message of a failed link check, then ClearWorkingFiles.
void graphics_link_failed();
// Copies the drawing (the stored one, the template or the imported one) to
// "versii\N-k.dwg" and asks the shell to open the copy.
void OpenDrawingVersion(const std::wstring& stored_drawing_path);
// Asks the shell to open a file of the program folder with its application.
bool OpenWithAssociatedApp(const std::wstring& name);
// Writes the report rezres.txt into the results view flrez.txt, every line
// without its six leading characters (the line's marker and the indent) so
// that the viewer shows the report as printed, and asks the shell to open
// the view. False, with nothing opened, when the report cannot be read or
// the view cannot be written. A report without a line gives an empty view,
// which the grid form opens and the network form does not.
enum class EmptyReport { Open, Skip };
bool open_results_view(EmptyReport empty);

// ---- the calculation forms ----
// The grid form and the arbitrary-configuration form are shown through these
// hooks, which the desktop program fills. Each shows its form modeless; the
// form, when it closes, stores or not and returns to the register
// (Form1::calculation_closed).
enum class CalcKind { Grid, Arbitrary };
using CalcFormOpener = std::function<void()>;
void set_calc_form(CalcKind kind, CalcFormOpener opener);
bool has_calc_form(CalcKind kind);
// Shows the form of the kind; false when none is registered.
bool show_calc_form(CalcKind kind);

}  // namespace dorv::reg::Modul1
