#include "register/modul1.h"

#include <map>
#include <optional>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/network_export.h"
#include "platform/program_files.h"
#include "register/fileops.h"
#include "register/cut_saves.h"
#include "register/deleted_calculations.h"
#include "register/number_claim.h"
#include "text/codepage.h"
#include "storage/atomic_file.h"
#include "storage/bounded_read.h"
#include "storage/line_file.h"
#include "text/strings.h"

namespace dorv::reg::Modul1 {
namespace fs = std::filesystem;

namespace {

std::map<CalcKind, CalcFormOpener>& openers() {
  static std::map<CalcKind, CalcFormOpener> m;
  return m;
}

// An arbitrary-configuration input file of the oldest layout has seven head
// lines before "#####1"; five empty lines bring it to the layout with twelve.
void upgrade_oldest_layout(const std::wstring& stored_input) {
  auto lines = try_read_lines(sys::resolve(stored_input));
  if (!lines) return;
  for (std::size_t i = 0; i < lines->size(); ++i) {
    if (trim((*lines)[i]) != L"#####1") continue;
    if (i != 7) return;
    lines->insert(lines->begin() + 7, 5, std::wstring());
    write_lines_atomic(sys::resolve(stored_input), *lines);
    return;
  }
}

}  // namespace

fs::path program_folder() { return ProgramFolder.empty() ? sys::executable_folder() : ProgramFolder; }

void reset() {
  Register = {};
  ProgramFolder.clear();
  openers().clear();
}

void set_storage_paths(long long n) {
  const std::wstring base = Register.RegisterPrefix + kStoredFolder + L"\\" + whole_text(n);
  Register.StoredInputPath = base + kStoredInputSuffix;
  Register.StoredReportPath = base + kStoredReportSuffix;
  Register.StoredSchemePath = base + kStoredSchemeSuffix;
  Register.StoredDrawingPath = base + kStoredDrawingSuffix;
  Register.StoredNamePath = base + kStoredNameSuffix;
}

void PrepareWorkingFiles() {
  // An export cut while its files were put in place is finished before the
  // working files are made: its journal would otherwise put some of its
  // files over them later.
  sys::finish_cut_export(sys::resolve(sys::kNetworkExportFile));
  // A dozen working files, most of them not there yet, and the stored ones:
  // each folder listed once to find them.
  const sys::ListingScope listings;
  const RegisterState& f = Register;
  for (const wchar_t* name :
       {sys::kNetworkDataFile, kInputTwin, sys::kReportFile, kReportTwin, sys::kEnglishNameFile, kEnglishNameTwin})
    create_quietly(name);
  if (Register.CurrentCalcId.empty()) Register.CurrentCalcId = right(f.SelectedCalcNumber, 1);
  // A new grid calculation is the only case that leaves scheme and drawing alone.
  if (Register.CurrentCalcId != L"R")
    for (const wchar_t* name : {sys::kSchemeFile, kSchemeTwin, kDrawingFile, kDrawingTwin}) create_quietly(name);

  if (!f.OpenedFromRegister) {
    set_storage_paths(f.CalcNumberBase + 1);
    return;
  }
  set_storage_paths(calc_number(f.SelectedCalcNumber));
  if (contains(f.SelectedCalcNumber, L"T")) {
    try {
      upgrade_oldest_layout(Register.StoredInputPath);
    } catch (const FileError&) {
      // The stored file stays as it was; the form opens what is there.
    }
  }
  // A copy that fails (a full disk) is told by the caller: a form opened on
  // half the files would store them over the whole calculation.
  std::optional<sys::FsError> failed;
  const auto copy = [&failed](const std::wstring& from, const wchar_t* to) {
    try {
      sys::copy_file(from, to);
    } catch (const sys::FsError& e) {
      if (!failed) failed = e;
    }
  };
  copy(Register.StoredInputPath, sys::kNetworkDataFile);
  copy(Register.StoredInputPath, kInputTwin);
  copy(Register.StoredReportPath, sys::kReportFile);
  copy(Register.StoredReportPath, kReportTwin);
  const std::pair<const std::wstring*, std::pair<const wchar_t*, const wchar_t*>> optional[] = {
      {&Register.StoredSchemePath, {sys::kSchemeFile, kSchemeTwin}},
      {&Register.StoredDrawingPath, {kDrawingFile, kDrawingTwin}},
      {&Register.StoredNamePath, {sys::kEnglishNameFile, kEnglishNameTwin}},
  };
  for (const auto& [stored, working] : optional) {
    if (!sys::file_exists(*stored)) continue;
    copy(*stored, working.first);
    copy(*stored, working.second);
  }
  if (failed) throw *failed;
}

void ClearWorkingFiles() {
  // An export cut while its files were put in place is finished before its
  // files go: its journal would otherwise put some of them back later.
  sys::finish_cut_export(sys::resolve(sys::kNetworkExportFile));
  const sys::ListingScope listings;
  for (const wchar_t* name :
       {sys::kEnglishNameFile, sys::kEnglishReportFile, sys::kNetworkExportFile, sys::kReportFile, sys::kSchemeFile,
        kDrawingFile, sys::kNetworkDataFile, kInputTwin, kReportTwin, kSchemeTwin, kDrawingTwin, kEnglishNameTwin,
        sys::kGridInputRecord, sys::kSolverInputFile, sys::kSolverAnswerFile, sys::kProblemWithoutFeedFile})
    delete_quietly(name);
}

bool store_on_closing(const std::function<bool()>& store) {
  try {
    return store();
  } catch (const FileError& e) {
    ui::msg_box(L"Расчет не сохранен. " + e.message(), ui::MsgButtons::OK, ui::MsgIcon::Critical,
                L"Сохранение расчета");
  } catch (const std::exception& e) {
    ui::msg_box(L"Расчет не сохранен: " + from_utf8(e.what()), ui::MsgButtons::OK, ui::MsgIcon::Critical,
                L"Сохранение расчета");
  }
  return false;
}

WorkingFileBeforeSave::WorkingFileBeforeSave(const wchar_t* name) : path_(sys::resolve(name)) {
  try {
    bytes_ = read_bytes_if_exists(path_);
    known_ = true;
  } catch (const std::exception&) {
    // Left as the save leaves it.
  }
}

WorkingFileBeforeSave::~WorkingFileBeforeSave() {
  if (saved_ || !known_) return;
  try {
    if (bytes_)
      write_bytes_atomic(path_, *bytes_);
    else
      fs::remove(path_);
  } catch (const std::exception&) {
    // The file then holds the form's input as the save wrote it.
  }
}

std::vector<std::wstring> register_files(const RegisterState& state, long long n) {
  std::vector<std::wstring> files;
  for (const wchar_t* suffix : kStoredSuffixes)
    files.push_back(state.RegisterPrefix + kStoredFolder + L"\\" + whole_text(n) + suffix);
  return files;
}

std::wstring mirror_file(const RegisterState& state, long long n, const wchar_t* suffix) {
  return state.StorageFolder + L"\\" + whole_text(n) + suffix;
}

std::vector<std::wstring> stored_files(const RegisterState& state, long long n) {
  std::vector<std::wstring> files = register_files(state, n);
  if (!state.StorageFolder.empty())
    for (const wchar_t* suffix : kStoredSuffixes) files.push_back(mirror_file(state, n, suffix));
  return files;
}

StoragePlaces storage_places(const RegisterState& state) {
  const auto on_disk = [](const std::wstring& name) { return fs::absolute(sys::resolve(name)).lexically_normal(); };
  StoragePlaces places;
  places.program_folder = fs::absolute(sys::current_folder()).lexically_normal();
  places.register_folder = state.RegisterPrefix.empty() ? places.program_folder : on_disk(state.RegisterPrefix);
  places.register_perform = on_disk(state.RegisterPrefix + kStoredFolder);
  places.program_perform = on_disk(kStoredFolder);
  if (!state.StorageFolder.empty()) {
    places.mirror = on_disk(state.StorageFolder);
    places.computer_folder = places.mirror.parent_path();
  }
  return places;
}

namespace {

// One failed step of a set, as the caller tells it: before the set was
// decided nothing changed; after it, the set waits for the recovery.
[[noreturn]] void throw_set_failure(const SaveSet& set, const FileError& e) {
  const std::wstring name = sys::name_of(e.path());
  if (!set.pending()) throw sys::FsError(sys::FsError::PathFileAccess, name, e.step(), e.error_number());
  throw StoreUnfinished(sys::FsError::PathFileAccess, name, e.step(), e.error_number());
}

}  // namespace

SaveBlocked::SaveBlocked(const StuckSave& stuck)
    : std::runtime_error(to_utf8(stuck_save_text(stuck))), text_(stuck_save_text(stuck)) {}

namespace {

// The mirror's part of a change refused before the change was decided: it
// is made again without the mirror.
struct MirrorRefused {
  std::wstring why;
};

bool lies_in(const fs::path& file, const fs::path& folder) {
  return !folder.empty() && fs::absolute(file).lexically_normal().parent_path() == folder;
}

// A failed step of a set: the mirror's refusal while nothing was decided,
// else as the caller tells it.
[[noreturn]] void throw_change_failure(const SaveSet& set, const FileError& e, bool mirror,
                                       const StoragePlaces& places) {
  if (mirror && !set.pending() && lies_in(e.path(), places.mirror)) throw MirrorRefused{e.message()};
  throw_set_failure(set, e);
}

// What an earlier change cut short left of these files is finished first.
// A share of the mirror that cannot be finished keeps the mirror out of
// this change (why, for the user, into `mirror_out` when the mirror was to
// take part); any other one stops it. Whether the mirror takes part.
bool finish_before_change(RegisterState& state, const std::vector<std::wstring>& files, bool mirror,
                          std::optional<std::wstring>& mirror_out) {
  const fs::path mirror_folder = storage_places(state).mirror;
  for (const auto& stuck : recover_cut_saves(state, RecoveryMoment::BeforeChange, files)) {
    if (!lies_in(stuck.journal, mirror_folder)) throw SaveBlocked(stuck);
    if (mirror) mirror_out = stuck_save_text(stuck);
    mirror = false;
  }
  return mirror;
}

// The change made with the mirror, or, when the mirror refuses its part
// before the change is decided, made again without it: why, then.
std::optional<std::wstring> with_mirror_if_it_takes_part(bool mirror, const std::function<void(bool mirror)>& change) {
  try {
    change(mirror);
    return std::nullopt;
  } catch (const MirrorRefused& refused) {
    change(false);
    return refused.why;
  }
}

// One stored file's new content, and its name after the number.
struct StoredContent {
  const std::wstring* stored;
  const wchar_t* suffix;
  std::string bytes;
};

// The save of the contents as one set, the register's files first (its
// folder decides the set), then, with `mirror`, the mirror's. `english_name`
// false: the stored English name goes.
void commit_contents(RegisterState& state, long long n, const std::vector<StoredContent>& contents,
                     bool english_name, bool mirror, const CatalogEntry* entry,
                     const std::function<void(SaveMoment)>& locks_still_held) {
  const StoragePlaces places = storage_places(state);
  SaveSet copies(places.computer_folder);
  for (const auto& c : contents) {
    try {
      copies.stage(sys::resolve(*c.stored), c.bytes);
    } catch (const FileError& e) {
      throw sys::FsError(sys::FsError::PathFileAccess, *c.stored, e.step(), e.error_number());
    }
  }
  if (!english_name) copies.stage_removal(sys::resolve(state.StoredNamePath));
  if (mirror) {
    try {
      for (const auto& c : contents) copies.stage(sys::resolve(mirror_file(state, n, c.suffix)), c.bytes);
      if (!english_name) copies.stage_removal(sys::resolve(mirror_file(state, n, kStoredNameSuffix)));
    } catch (const FileError& e) {
      throw MirrorRefused{e.message()};
    }
  }
  // Once the files are in place the number is no longer only claimed, nor
  // deleted.
  const auto stored = [&state] {
    if (trim(state.StoredInputPath) == trim(state.ClaimedInputPath)) claim_kept(state);
  };
  // Staging may have taken long: the set is decided only while the locks
  // are still this program's.
  if (locks_still_held) locks_still_held(SaveMoment::Undecided);
  bool in_place = false;
  try {
    copies.commit(entry ? record_note(entry->record) : std::string(), [&] {
      in_place = true;
      stored();
      // A lock taken over meanwhile: the register's lists are left to the
      // recovery, which runs under the lock of whoever holds it.
      if (locks_still_held) locks_still_held(SaveMoment::FilesInPlace);
      forget_deleted(places, n);
      if (entry && entry->enter) entry->enter();
    });
  } catch (const FileError& e) {
    if (in_place) throw;
    if (copies.pending()) stored();
    throw_change_failure(copies, e, mirror, places);
  }
}

}  // namespace

std::optional<std::wstring> store_working_files(RegisterState& state, const StoreOptions& options,
                                                const CatalogEntry* entry,
                                                const std::function<void(SaveMoment)>& locks_still_held) {
  // The names of the calculation's files, most of them new, are each looked
  // for in a folder of thousands: each folder is listed once.
  const sys::ListingScope listings;
  const long long n = calc_number(state.StoredInputPath.substr(state.StoredInputPath.find_last_of(L"\\/") + 1));
  std::optional<std::wstring> mirror_not_updated;
  const bool mirror = finish_before_change(state, stored_files(state, n),
                                           options.mirror && !state.StorageFolder.empty(), mirror_not_updated);
  struct Target {
    const wchar_t* working;
    const std::wstring* stored;
    const wchar_t* suffix;
    bool always;
  };
  std::vector<Target> targets = {{options.input_file.c_str(), &state.StoredInputPath, kStoredInputSuffix, true},
                                 {sys::kReportFile, &state.StoredReportPath, kStoredReportSuffix, true}};
  if (options.scheme_and_drawing) {
    targets.push_back({sys::kSchemeFile, &state.StoredSchemePath, kStoredSchemeSuffix, false});
    targets.push_back({kDrawingFile, &state.StoredDrawingPath, kStoredDrawingSuffix, false});
  }
  // The English name was removed in the print set-up: the stored one goes too.
  const bool english_name = sys::file_exists(sys::kEnglishNameFile);
  if (english_name) targets.push_back({sys::kEnglishNameFile, &state.StoredNamePath, kStoredNameSuffix, true});
  std::vector<StoredContent> contents;
  for (const auto& t : targets) {
    if (!t.always && !sys::file_exists(t.working)) continue;
    try {
      contents.push_back({t.stored, t.suffix, read_bytes(sys::resolve(t.working))});
    } catch (const FileError& e) {
      throw sys::FsError(sys::FsError::FileNotFound, t.working, e.step(), e.error_number());
    }
  }
  if (auto why = with_mirror_if_it_takes_part(mirror, [&](bool with_mirror) {
        commit_contents(state, n, contents, english_name, with_mirror, entry, locks_still_held);
      }))
    mirror_not_updated = why;
  return mirror_not_updated;
}

std::optional<std::wstring> delete_stored_calculation(RegisterState& state, long long n, const CatalogRecord& record,
                                                      const std::function<void()>& unlist) {
  const sys::ListingScope listings;
  std::optional<std::wstring> mirror_kept;
  const bool mirror = finish_before_change(state, stored_files(state, n), !state.StorageFolder.empty(), mirror_kept);
  const auto files = register_files(state, n);
  // The deleted input, known by its digest, never comes back through a copy
  // of another workstation's mirror.
  std::optional<std::uint64_t> input_digest;
  if (const auto input = try_read_bytes(sys::resolve(files.front()))) input_digest = digest_of(*input);
  const auto remove = [&](bool with_mirror) {
    const StoragePlaces places = storage_places(state);
    SaveSet removals(places.computer_folder);
    for (const auto& name : files) removals.stage_removal(sys::resolve(name));
    if (with_mirror)
      for (const wchar_t* suffix : kStoredSuffixes) removals.stage_removal(sys::resolve(mirror_file(state, n, suffix)));
    bool gone = false;
    try {
      removals.commit(deletion_note(record, input_digest), [&] {
        gone = true;
        // Listed as deleted before the record goes: a failure here leaves the
        // record, as the user is told, for the recovery to take out.
        if (input_digest) note_deleted(places, n, *input_digest);
        if (unlist) unlist();
      });
    } catch (const FileError& e) {
      if (gone) throw;
      throw_change_failure(removals, e, with_mirror, places);
    }
  };
  if (auto why = with_mirror_if_it_takes_part(mirror, remove)) mirror_kept = why;
  return mirror_kept;
}

bool graphics_link_check() {
  try {
    return sys::file_exists(kGraphicsLinkFile) && sys::file_len(kGraphicsLinkFile) > 0;
  } catch (const std::exception&) {
    return false;
  }
}

void graphics_link_failed() {
  ui::msg_box(L"На компьютере не установлено или не настроено надлежащим образом графическое приложение ВИРН-Дорв Графика 5.4",
              ui::MsgButtons::OK, ui::MsgIcon::Critical, L"Невозможно работать с графикой");
  ClearWorkingFiles();
}

void OpenDrawingVersion(const std::wstring& stored_drawing_path) {
  ++Register.DrawingCounter;
  const RegisterState& f = Register;
  std::wstring source;
  if (f.OpenedFromRegister)
    source = stored_drawing_path;
  else if (Register.ChosenImportFile.empty())
    source = kDrawingTemplate;
  else
    source = kDrawingFile;

  // N: the text between the perform folder and ".dwg".
  std::wstring n = stored_drawing_path;
  const std::wstring head = f.RegisterPrefix + kStoredFolder + L"\\";
  if (starts_with(n, head)) n = n.substr(head.size());
  if (ends_with(n, kStoredDrawingSuffix)) n.resize(n.size() - std::wstring_view(kStoredDrawingSuffix).size());
  const std::wstring copy =
      std::wstring(kDrawingVersionsFolder) + L"\\" + n + L"-" + whole_text(Register.DrawingCounter) + L".dwg";
  copy_quietly(source, copy);

  const fs::path here = sys::current_folder();
  ui::host().shell_open(here / sys::resolve(copy), sys::name_of(here / sys::resolve(kDrawingVersionsFolder)));
}

bool OpenWithAssociatedApp(const std::wstring& name) {
  const fs::path here = sys::current_folder();
  return ui::host().shell_open(here / sys::resolve(name), sys::name_of(here));
}

bool open_results_view(EmptyReport empty) {
  try {
    const auto lines = try_read_lines(sys::resolve(sys::kReportFile));
    if (!lines) return false;
    std::vector<std::wstring> view;
    view.reserve(lines->size());
    for (const auto& line : *lines) view.push_back(line.size() > 6 ? line.substr(6) : std::wstring());
    write_lines_atomic(sys::resolve(kResultsViewFile), view);
    Register.ResultsViewFile = kResultsViewFile;
    if (view.empty() && empty == EmptyReport::Skip) return false;
  } catch (const std::exception&) {
    return false;
  }
  OpenWithAssociatedApp(kResultsViewFile);
  return true;
}

void set_calc_form(CalcKind kind, CalcFormOpener opener) { openers()[kind] = std::move(opener); }

bool has_calc_form(CalcKind kind) {
  const auto it = openers().find(kind);
  return it != openers().end() && it->second;
}

bool show_calc_form(CalcKind kind) {
  if (!has_calc_form(kind)) return false;
  openers()[kind]();
  return true;
}

}  // namespace dorv::reg::Modul1
