// The register window's part in the start's copy between the all-users
// mirror and the perform folder (storage/mirror_copy.h): the mirror's lock,
// the catalog made anew from what was copied, and what the user is told.
#include "register/form1.h"

#include <cerrno>
#include <filesystem>
#include <optional>

#include "platform/files.h"
#include "platform/host.h"
#include "register/deleted_calculations.h"
#include "register/modul1.h"
#include "register/registerlock.h"
#include "storage/mirror_copy.h"
#include "storage/shared_folder.h"
#include "text/codepage.h"
#include "text/strings.h"

namespace dorv::reg {
namespace fs = std::filesystem;
using ui::MsgButtons;
using ui::MsgIcon;

namespace {

// What the copy left out, for the user; empty when it left out nothing.
std::wstring left_out_text(const StartCopy& copy) {
  const std::wstring folders = L" из папки " + sys::name_of(copy.from) + L" в папку " + sys::name_of(copy.to);
  std::wstring text;
  const auto paragraph = [&text](const std::wstring& head) {
    text += std::wstring(text.empty() ? L"" : L"\r\n\r\n") + head;
  };
  if (!copy.deleted_left_out.empty()) {
    std::wstring numbers;
    for (const long long n : copy.deleted_left_out) numbers += (numbers.empty() ? L"" : L", ") + whole_text(n);
    paragraph(L"Расчеты с номерами " + numbers + L" не скопированы" + folders +
              L": они удалены из перечня расчетов.");
  }
  if (!copy.files.refused_names.empty()) {
    paragraph(L"Файлы с недопустимыми именами не скопированы" + folders + L":");
    for (const auto& name : copy.files.refused_names) text += L"\r\n" + from_utf8(name);
  }
  if (!copy.files.not_copied.empty()) {
    paragraph(L"Файлы не скопированы" + folders + L":");
    for (const auto& e : copy.files.not_copied) text += L"\r\n" + e.message();
  }
  return text;
}

}  // namespace

void Form1::copy_mirror_at_start() {
  if (register_state_.StorageFolder.empty()) return;
  const StoragePlaces places = Modul1::storage_places(register_state_);
  if (start_copy_way(places) == StartCopyWay::None) return;
  // The folder that is missing is made whole from the other one, all or
  // none also across a crash: a start killed inside the copy leaves it
  // missing, and the next start copies again. What was left out is told
  // once the mirror's lock is released.
  std::optional<StartCopy> copied;
  std::optional<FileError> failed;
  try {
    // The mirror is made and filled under its lock: another program folder
    // of this computer may make it or store into it at the same moment.
    // The computer's folder is every user's who may use the all-users
    // folder it lies in, whoever made it.
    fs::create_directories(places.computer_folder.parent_path());
    if (const int err = make_shared_folder(places.computer_folder); err && err != EEXIST)
      throw FileError(places.computer_folder, FileError::Step::CreateFolder, err);
    const MirrorLock lock(register_state_);
    if (start_copy_way(places) == StartCopyWay::None) return;
    // The catalog is made anew from the copied files.
    sys::delete_if_exists(kCatalogFile);
    copied = copy_at_start(places, read_deleted(places), {to_utf8(Modul1::kStoredInputSuffix)});
  } catch (const RegisterBusy&) {
    // Told by the lock; the copy is made at the next start.
  } catch (const FileError& e) {
    failed = e;
  } catch (const fs::filesystem_error& e) {
    failed = FileError(places.computer_folder, FileError::Step::CreateFolder, e.code().value());
  }
  if (failed)
    ui::msg_box(L"Сохраненные расчеты не скопированы между папками " + sys::name_of(places.program_perform) + L" и " +
                    sys::name_of(places.mirror) + L". " + failed->message(),
                MsgButtons::OK, MsgIcon::Exclamation, L"Сообщение");
  // Without a usable mirror folder the run goes on with the mirror off.
  if (!copied && !sys::folder_exists(register_state_.StorageFolder)) register_state_.StorageFolder.clear();
  if (!copied) return;
  if (const std::wstring text = left_out_text(*copied); !text.empty())
    ui::msg_box(text, MsgButtons::OK, MsgIcon::Exclamation, L"Сообщение");
}

}  // namespace dorv::reg
