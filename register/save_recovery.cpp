#include "register/save_recovery.h"

#include <algorithm>
#include <filesystem>

#include "platform/files.h"
#include "platform/host.h"
#include "register/modul1.h"
#include "register/registerlock.h"
#include "text/codepage.h"
#include "storage/line_file.h"
#include "text/numtext.h"
#include "text/strings.h"

namespace dorv::reg {
namespace fs = std::filesystem;
using Modul1::Register;

namespace {

// The folders the program saves into that a recovery at this moment takes
// in. Saves of stored calculations go to the register's perform folder and
// the mirror; the start's copy between the mirror and the program's own
// perform folder goes to both. The working files, the catalog and the
// counter are saved in the program folder and the register folder, where
// only the start looks: later a temporary file there may be a save under way.
std::vector<fs::path> folders_saved_into(RecoveryMoment when) {
  const std::wstring& prefix = Register.RegisterPrefix;
  std::vector<fs::path> folders = {sys::resolve(prefix + Modul1::kStoredFolder), sys::resolve(Modul1::kStoredFolder)};
  if (!Register.StorageFolder.empty()) folders.push_back(sys::resolve(Register.StorageFolder));
  if (when == RecoveryMoment::Start) {
    folders.push_back(sys::current_folder());
    if (!prefix.empty()) folders.push_back(sys::resolve(prefix));
  }
  return folders;
}

bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ec1, ec2;
  const fs::path ca = fs::weakly_canonical(a, ec1), cb = fs::weakly_canonical(b, ec2);
  return (ec1 ? a : ca) == (ec2 ? b : cb);
}

bool one_of(const fs::path& file, const std::vector<std::wstring>& files) {
  return std::any_of(files.begin(), files.end(),
                     [&](const std::wstring& name) { return same_file(file, sys::resolve(name)); });
}

// An unfinished save names one of the files.
bool unfinished_save_of(const std::vector<std::wstring>& files) {
  const auto unfinished = unfinished_files(folders_saved_into(RecoveryMoment::BeforeOpening));
  return std::any_of(unfinished.begin(), unfinished.end(),
                     [&](const UnfinishedFile& u) { return one_of(u.file, files); });
}

// A deletion's note holds the record after a line of its own, which no
// record's identifier can be.
constexpr std::wstring_view kDeletionMark = L"#delete";

// Enters the record of a finished save in the register's catalog, or takes
// out the record of a finished deletion.
void enter_record(std::string_view note) {
  auto lines = split_lines(from_cp1251(note));
  const bool deletion = !lines.empty() && lines.front() == kDeletionMark;
  if (deletion) lines.erase(lines.begin());
  const auto records = parse_catalog(lines);
  if (records.empty()) return;
  const std::wstring catalog = Register.RegisterPrefix + kCatalogFile;
  if (deletion)
    remove_record(catalog, trim(records.front().id));
  else
    replace_record(catalog, records.front());
}

}  // namespace

std::string record_note(const CatalogRecord& record) { return to_cp1251(join_lines(catalog_lines({record}))); }

std::string deletion_note(const CatalogRecord& record) {
  return to_cp1251(std::wstring(kDeletionMark) + L"\r\n" + join_lines(catalog_lines({record})));
}

std::vector<StuckSave> recover_cut_saves(RecoveryMoment when, const std::vector<std::wstring>& files) {
  const std::vector<fs::path> folders = folders_saved_into(when);
  if (when == RecoveryMoment::Start && !unfinished_saves(folders)) return {};
  if (when == RecoveryMoment::BeforeOpening && !unfinished_save_of(files)) return {};
  StorageLock lock(Register.RegisterPrefix, Register.StorageFolder);
  std::vector<StuckSave> stuck = recover_saves(folders, enter_record).stuck;
  if (!files.empty())
    std::erase_if(stuck, [&](const StuckSave& s) {
      return std::none_of(s.files.begin(), s.files.end(), [&](const fs::path& f) { return one_of(f, files); });
    });
  return stuck;
}

void recover_saves_at_start() {
  std::vector<StuckSave> stuck;
  try {
    stuck = recover_cut_saves(RecoveryMoment::Start);
  } catch (const RegisterBusy&) {
    // Tried again before the next save; a calculation it concerns is not
    // opened until then.
  } catch (const FileError& e) {
    ui::show_file_error(e);
  }
  for (const auto& s : stuck)
    ui::msg_box(stuck_save_text(s), ui::MsgButtons::OK, ui::MsgIcon::Exclamation, L"Сообщение");
}

std::optional<std::wstring> finish_saves_of(long long n) {
  const auto files = Modul1::stored_files(Register, n);
  const std::wstring head = L"Сохранение расчета " + whole_text(n) + L", прерванное сбоем, не завершено. ";
  try {
    const auto stuck = recover_cut_saves(RecoveryMoment::BeforeOpening, files);
    if (!stuck.empty()) return stuck_save_text(stuck.front());
  } catch (const RegisterBusy&) {
    return head + L"Перечень расчетов занят другим рабочим местом; повторите попытку позже.";
  } catch (const FileError& e) {
    return head + e.message();
  }
  // A save that waits for a folder that cannot be reached now.
  if (unfinished_save_of(files)) return head + L"Повторите попытку позже.";
  return std::nullopt;
}

std::wstring stuck_save_text(const StuckSave& stuck) {
  std::wstring files;
  for (const auto& f : stuck.files) files += (files.empty() ? L"" : L", ") + sys::name_of(f.filename());
  return L"Сохранение, прерванное сбоем, не удается завершить. " + stuck.error.message() + L" Журнал сохранения: " +
         sys::name_of(stuck.journal) + (files.empty() ? L"" : L" (файлы " + files + L")") +
         L". Пока он не удален, эти файлы не сохраняются и не удаляются. Устраните причину и повторите попытку; если "
         L"сохранение завершить нельзя, удалите журнал.";
}

}  // namespace dorv::reg
