// The register window's mirror of the stored calculations: at start-up the
// all-users copy of the perform folder is made from it, or it from the copy.
#include "register/form1.h"

#include <filesystem>
#include <optional>

#include "platform/files.h"
#include "platform/host.h"
#include "register/fileops.h"
#include "register/modul1.h"
#include "register/registerlock.h"

namespace dorv::reg {
namespace fs = std::filesystem;
using ui::MsgButtons;
using ui::MsgIcon;

void Form1::mirror_storage() {
  const std::wstring folder = register_state_.StorageFolder;
  if (folder.empty()) return;
  // Every file of one folder is copied into the other under its own name; a
  // name that is no single file name (a shared folder may hold "..\prom3.bat")
  // is not copied, and the user is told.
  // The refused names are told once the mirror's lock is released.
  std::optional<std::wstring> refused_text;
  const auto copy_files = [&refused_text](const std::wstring& from, const std::wstring& to) {
    const sys::Listing files = sys::list_files(from + L"\\*.*");
    for (const auto& name : files.names) copy_quietly(from + L"\\" + name, to + L"\\" + name);
    if (files.refused.empty()) return;
    std::wstring text = L"Файлы с недопустимыми именами не скопированы из папки " + from + L" в папку " + to + L":";
    for (const auto& name : files.refused) text += L"\r\n" + name;
    refused_text = text;
  };
  try {
    if (sys::folder_exists(Modul1::kStoredFolder) && !sys::folder_exists(folder)) {
      // The mirror is made and filled under its lock: another program folder
      // of this computer may make it or store into it at the same moment.
      fs::create_directories(sys::resolve(folder).parent_path());
      const MirrorLock lock(register_state_);
      if (!sys::folder_exists(folder)) {
        fs::create_directories(sys::resolve(folder));
        sys::delete_if_exists(kCatalogFile);
        copy_files(Modul1::kStoredFolder, folder);
      }
    } else if (!sys::folder_exists(Modul1::kStoredFolder) && sys::folder_exists(folder)) {
      const MirrorLock lock(register_state_);
      sys::delete_if_exists(kCatalogFile);
      // Spelled as the mirror spells its folder; names match regardless of case.
      sys::make_folder(L"Perform");
      copy_files(folder, Modul1::kStoredFolder);
    }
  } catch (const std::exception&) {
    // Without a usable mirror folder the run goes on with the mirror off.
    if (!sys::folder_exists(folder)) register_state_.StorageFolder.clear();
  }
  if (refused_text) ui::msg_box(*refused_text, MsgButtons::OK, MsgIcon::Exclamation, L"Сообщение");
}

}  // namespace dorv::reg
