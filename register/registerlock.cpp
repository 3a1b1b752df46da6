#include "register/registerlock.h"

#include "platform/files.h"
#include "platform/host.h"
#include "storage/recovery_rule.h"

namespace dorv::reg {
namespace fs = std::filesystem;

namespace {

// A lock file as it is on the disk, so that a message names it so.
fs::path on_disk(const std::wstring& name) { return fs::absolute(sys::resolve(name)).lexically_normal(); }

std::wstring busy_text(const LockHolder& holder) {
  const std::wstring file = sys::name_of(holder.file);
  const std::wstring who = holder.who.empty() ? L"" : L" (" + holder.who + L")";
  if (holder.alive_known)
    return L"Перечень расчетов занят: его сейчас изменяет другая работающая программа" + who + L", файл " + file +
           L".\r\nПовторить попытку?";
  return L"Перечень расчетов занят другим рабочим местом" + who + L": файл " + file +
         L" существует.\r\nПовторить попытку?\r\n\r\nФайловая система папки " + sys::name_of(holder.file.parent_path()) +
         L" не позволяет проверить, работает ли программа, создавшая этот файл. Если ни на одном рабочем месте "
         L"программа сейчас не сохраняет и не создает расчет, этот файл остался от прерванной работы: удалите его и "
         L"повторите попытку.";
}

// Takes the locks, asking the user to try again while one of them stays
// busy; the box is shown only while this program holds no lock at all.
HeldLocks take_asking(const std::vector<fs::path>& files) {
  for (;;) {
    auto taken = take_locks(files, RegisterLockWait);
    if (auto* held = std::get_if<HeldLocks>(&taken)) return std::move(*held);
    if (!locks_held().empty()) throw RegisterBusy();
    const auto answer = ui::msg_box(busy_text(std::get<LockHolder>(taken)), ui::MsgButtons::RetryCancel,
                                    ui::MsgIcon::Exclamation, L"Перечень расчетов");
    if (answer != ui::MsgResult::Retry) throw RegisterBusy();
  }
}

}  // namespace

RegisterLock::RegisterLock(const std::wstring& prefix) : held_(take_asking({on_disk(file_name(prefix))})) {}

MirrorLock::MirrorLock(const Modul1::RegisterState& state) {
  const auto files = storage_lock_files(Modul1::storage_places(state));
  if (files.size() > 1) held_ = take_asking({files.back()});
}

StorageLock::StorageLock(const Modul1::RegisterState& state)
    : held_(take_asking(storage_lock_files(Modul1::storage_places(state)))) {}

}  // namespace dorv::reg
