// What a save may leave in a folder once it is finished or recovered:
// nothing hidden but the folder's identifier and the record of where it was
// made, written there for good.
#pragma once
#include <string>

#include "storage/folder_identity.h"

namespace dorv::testing {

inline bool left_by_a_save(const std::string& name) {
  return !name.empty() && name[0] == '.' && name != kFolderIdFile && name != kFolderRecordFile;
}

}  // namespace dorv::testing
