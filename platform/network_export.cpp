#include "platform/network_export.h"

#include "platform/files.h"
#include "storage/saves_of_files.h"

namespace dorv::sys {

std::optional<std::wstring> finish_cut_export(const std::filesystem::path& network_file) {
  // The twins are named as the register's import names them: the network
  // file's name with "kms" and "dwg" in place of its last three letters.
  const std::string name = network_file.filename().string();
  const std::string stem = name.substr(0, name.size() >= 3 ? name.size() - 3 : 0);
  const std::filesystem::path folder = network_file.has_parent_path() ? network_file.parent_path() : ".";
  const auto cut = finish_cut_saves_of(folder, {name, stem + "kms", stem + "dwg"});
  if (!cut) return std::nullopt;
  return L"Экспорт сети " + name_of(network_file) + L", прерванный сбоем, не удается завершить. " +
         cut->error.message() + L" Журнал сохранения: " + name_of(cut->journal) +
         L". Удалите журнал и экспортируйте сеть заново.";
}

}  // namespace dorv::sys
