#include "register/change_locks.h"

#include <utility>

namespace dorv::reg {

ChangeLocks::ChangeLocks(Modul1::RegisterState& state) : state_(state), mirror_(state.StorageFolder) {
  try {
    lock_.emplace(state_);
    return;
  } catch (const FileError& e) {
    if (state_.StorageFolder.empty()) throw;
    why_ = e;
  }
  // The register folder's lock alone; one that cannot be had either is its
  // own error.
  state_.StorageFolder.clear();
  try {
    lock_.emplace(state_);
  } catch (...) {
    state_.StorageFolder = mirror_;
    throw;
  }
}

ChangeLocks::~ChangeLocks() {
  lock_.reset();
  if (why_) state_.StorageFolder = mirror_;
}

std::vector<std::filesystem::path> ChangeLocks::taken_over() const {
  return lock_ ? lock_->taken_over() : std::vector<std::filesystem::path>{};
}

}  // namespace dorv::reg
