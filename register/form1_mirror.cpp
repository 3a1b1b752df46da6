// The register window's mirror of the stored calculations: at start-up the
// all-users copy of the perform folder is made from it, or it from the copy.
#include "register/form1.h"

#include <filesystem>
#include <map>
#include <optional>

#include "platform/files.h"
#include "platform/host.h"
#include "register/fileops.h"
#include "register/modul1.h"
#include "register/deleted_calculations.h"
#include "register/registerlock.h"
#include "storage/folder_copy.h"
#include "storage/line_file.h"
#include "storage/save_journal.h"
#include "text/codepage.h"

namespace dorv::reg {
namespace fs = std::filesystem;
using ui::MsgButtons;
using ui::MsgIcon;

void Form1::mirror_storage() {
  const std::wstring folder = register_state_.StorageFolder;
  if (folder.empty()) return;
  const StoragePlaces places = Modul1::storage_places(register_state_);
  // The folder that is missing is made whole from the other one, all or
  // none also across a crash: a start killed inside the copy leaves it
  // missing, and the next start copies again. What was not copied is told
  // once the mirror's lock is released.
  std::optional<FolderCopy> copied;
  std::wstring from_name, to_name;
  try {
    const auto perform_here = [] { return sys::folder_exists(Modul1::kStoredFolder); };
    const auto mirror_here = [&places] {
      std::error_code ec;
      return fs::is_directory(places.mirror, ec);
    };
    if (perform_here() == mirror_here()) return;
    // The mirror is made and filled under its lock: another program folder
    // of this computer may make it or store into it at the same moment.
    fs::create_directories(places.computer_folder);
    const MirrorLock lock(register_state_);
    if (perform_here() && !mirror_here()) {
      sys::delete_if_exists(kCatalogFile);
      from_name = sys::name_of(places.program_perform);
      to_name = sys::name_of(places.mirror);
      copied = copy_folder_whole(places.program_perform, places.mirror);
    } else if (!perform_here() && mirror_here()) {
      sys::delete_if_exists(kCatalogFile);
      // The mirror holds what this computer stored in every register it
      // used; a calculation deleted from this register on another
      // workstation stays there, and must not come back.
      const DeletedCalculations deleted = read_deleted(register_state_.RegisterPrefix);
      const fs::path mirror = places.mirror;
      // Each calculation's input is looked at once, for all its files.
      std::map<long long, bool> deleted_numbers;
      const auto deleted_here = [&](const std::string& name) {
        const auto n = stored_file_number(from_utf8(name));
        if (!n || deleted.empty()) return false;
        const auto [at, first] = deleted_numbers.try_emplace(*n, false);
        if (first) {
          const auto input = try_read_bytes(mirror / (std::to_string(*n) + to_utf8(Modul1::kStoredInputSuffix)));
          at->second = input && deleted.contains({*n, digest_of(*input)});
        }
        return at->second;
      };
      // Spelled as the mirror spells its folder; names match regardless of case.
      const fs::path perform = places.program_folder / "Perform";
      from_name = sys::name_of(places.mirror);
      to_name = sys::name_of(perform);
      copied = copy_folder_whole(places.mirror, perform, deleted_here);
    }
  } catch (const RegisterBusy&) {
    // Told by the lock; the copy is made at the next start.
  } catch (const std::exception&) {
    // Without a usable mirror folder the run goes on with the mirror off.
    if (!sys::folder_exists(folder)) register_state_.StorageFolder.clear();
  }
  if (!copied || (copied->refused_names.empty() && copied->not_copied.empty())) return;
  std::wstring text;
  if (!copied->refused_names.empty()) {
    text = L"Файлы с недопустимыми именами не скопированы из папки " + from_name + L" в папку " + to_name + L":";
    for (const auto& name : copied->refused_names) text += L"\r\n" + from_utf8(name);
  }
  if (!copied->not_copied.empty()) {
    text += std::wstring(text.empty() ? L"" : L"\r\n\r\n") + L"Файлы не скопированы из папки " + from_name +
            L" в папку " + to_name + L":";
    for (const auto& e : copied->not_copied) text += L"\r\n" + e.message();
  }
  ui::msg_box(text, MsgButtons::OK, MsgIcon::Exclamation, L"Сообщение");
}

}  // namespace dorv::reg
