// A folder known by an identifier written once into it (".dorv-folder.id"),
// not by its path or its computer's name: a program folder is moved, a
// share is reached by another path, and the all-users mirror has the same
// path on every computer, whose names may be equal (cloned machines,
// containers).
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace dorv {

inline constexpr std::string_view kFolderIdFile = ".dorv-folder.id";

// The folder's identifier, made and written into it the first time one is
// asked for (32 hexadecimal digits); empty when the folder has none and none
// can be written. The caller holds the lock that covers the folder.
std::string folder_id(const std::filesystem::path& folder);
// The identifier the folder holds; empty when it holds none.
std::string existing_folder_id(const std::filesystem::path& folder);

}  // namespace dorv
