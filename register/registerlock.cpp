#include "register/registerlock.h"

#include <algorithm>
#include <ctime>
#include <cwchar>
#include <utility>
#include <variant>

#include "platform/files.h"
#include "platform/host.h"
#include "storage/recovery_rule.h"

namespace dorv::reg {
namespace fs = std::filesystem;
using ui::MsgButtons;
using ui::MsgIcon;
using ui::MsgResult;

namespace {

// A lock file, and the register it covers as the box names it (the object
// of "изменяет", "занимает").
struct LockOf {
  fs::path file;
  std::wstring what;
};

// A lock file as it is on the disk, so that a message names it so.
fs::path on_disk(const std::wstring& name) { return fs::absolute(sys::resolve(name)).lexically_normal(); }

std::wstring register_named(const std::wstring& prefix) {
  if (prefix.empty()) return L"перечень расчетов";
  fs::path folder = on_disk(prefix);
  if (!folder.has_filename()) folder = folder.parent_path();
  return L"общий перечень расчетов в папке " + sys::name_of(folder);
}

std::wstring mirror_named(const fs::path& mirror) {
  return L"копию расчетов этого компьютера в папке " + sys::name_of(mirror) +
         L", которой пользуется и другая папка программы,";
}

std::wstring time_text(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  ::localtime_r(&t, &local);
  wchar_t text[32];
  std::swprintf(text, 32, L"%02d.%02d.%04d %02d:%02d:%02d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900,
                local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

std::wstring held_for_text(std::chrono::system_clock::time_point since) {
  using namespace std::chrono;
  const long long s = std::max<long long>(0, duration_cast<seconds>(system_clock::now() - since).count());
  if (s < 60) return std::to_wstring(s) + L" с";
  if (s < 3600) return std::to_wstring(s / 60) + L" мин";
  if (s < 48 * 3600) return std::to_wstring(s / 3600) + L" ч " + std::to_wstring(s / 60 % 60) + L" мин";
  return std::to_wstring(s / 86400) + L" сут";
}

// "программа ВИРН-Дорв на компьютере «vm» (процесс 1234)", as far as the
// lock file says.
std::wstring holder_named(const LockHolder& holder) {
  if (holder.computer.empty() && holder.process.empty())
    return L"программа, которую файл блокировки не называет";
  std::wstring text = L"программа ВИРН-Дорв";
  if (!holder.computer.empty()) text += L" на компьютере «" + holder.computer + L"»";
  if (!holder.process.empty()) text += L" (процесс " + holder.process + L")";
  return text;
}

std::wstring unknown_liveness_text(const std::wstring& what_is_lost) {
  return L"Отсюда нельзя узнать, работает ли еще эта программа. Если она больше не работает (тот компьютер "
         L"выключен или программа прервана сбоем), блокировку можно снять.\r\n\r\nСнять блокировку? «Да» — снять и " +
         what_is_lost;
}

std::wstring busy_text(const LockHolder& holder, const std::wstring& what) {
  const std::wstring file = L"Файл блокировки: " + sys::name_of(holder.file) + L".";
  if (holder.alive_known)
    return L"Сейчас " + what + L" изменяет " + holder_named(holder) + L", с " + time_text(holder.since) + L".\r\n" +
           file + L"\r\nПовторить попытку?";
  return L"С " + time_text(holder.since) + L" (уже " + held_for_text(holder.since) + L") " + what + L" занимает " +
         holder_named(holder) + L".\r\n" + file + L"\r\n" +
         unknown_liveness_text(L"продолжить, «Нет» — повторить попытку, «Отмена» — отказаться.");
}

// How long one look at busy locks lasts before the windows are drawn again.
constexpr std::chrono::milliseconds kLookBetweenDrawing{100};

// Takes the locks, waiting for them up to RegisterLockWait. A wait is shown
// to the user: the busy pointer, and the windows drawn again between looks
// of a tenth of a second, so that the box that asked to save leaves no
// picture on them. Between looks no lock of this call is held.
std::variant<HeldLocks, LockHolder> wait_for_locks(const std::vector<fs::path>& files) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + RegisterLockWait;
  auto taken = take_locks(files, std::chrono::milliseconds(0));
  if (std::holds_alternative<HeldLocks>(taken)) return taken;
  const ui::ShownWait shown;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return taken;
    shown.keep_drawn();
    taken = take_locks(files, std::min(left, kLookBetweenDrawing));
    if (std::holds_alternative<HeldLocks>(taken)) return taken;
  }
}

// Takes the locks, asking the user while one of them stays busy; the box is
// shown only while this program holds no lock at all, and once the wait
// has ended, with the ordinary pointer.
HeldLocks take_asking(const std::vector<LockOf>& locks) {
  std::vector<fs::path> files;
  for (const auto& l : locks) files.push_back(l.file);
  for (;;) {
    auto taken = wait_for_locks(files);
    if (auto* held = std::get_if<HeldLocks>(&taken)) return std::move(*held);
    if (!locks_held().empty()) throw RegisterBusy();
    const LockHolder& holder = std::get<LockHolder>(taken);
    std::wstring what = register_named(L"");
    for (const auto& l : locks)
      if (l.file == holder.file) what = l.what;
    if (holder.alive_known) {
      if (ui::msg_box(busy_text(holder, what), MsgButtons::RetryCancel, MsgIcon::Exclamation, L"Перечень расчетов") !=
          MsgResult::Retry)
        throw RegisterBusy();
      continue;
    }
    // "Нет", to try again, is the answer a stray Enter gives.
    const auto answer =
        ui::msg_box(busy_text(holder, what), MsgButtons::YesNoCancel, MsgIcon::Exclamation, L"Перечень расчетов", 1);
    if (answer == MsgResult::Yes) break_lock(holder);
    else if (answer != MsgResult::No) throw RegisterBusy();
  }
}

std::vector<LockOf> storage_locks(const Modul1::RegisterState& state) {
  const StoragePlaces places = Modul1::storage_places(state);
  std::vector<LockOf> locks;
  for (const auto& file : storage_lock_files(places))
    locks.push_back({file, file.parent_path() == places.computer_folder && !places.computer_folder.empty()
                               ? mirror_named(places.mirror)
                               : register_named(state.RegisterPrefix)});
  return locks;
}

// A lock file that cannot be made for want of room or rights: the write
// probe of the start tells it.
bool told_by_the_write_probe(int error) {
  return error == ENOSPC || error == EDQUOT || error == EROFS || error == EACCES || error == EPERM;
}

}  // namespace

HeldLocks take_program_folder_lock(const std::wstring& lock_file) {
  const fs::path file = on_disk(lock_file);
  for (;;) {
    std::variant<HeldLocks, LockHolder> taken;
    try {
      taken = take_lock_for_run(file);
    } catch (const FileError& e) {
      if (told_by_the_write_probe(e.error_number())) return {};
      ui::msg_box(e.message() + L"\r\nРабота невозможна.", MsgButtons::OK, MsgIcon::Critical, L"Предупреждение");
      ui::end_program(75);
    }
    if (auto* held = std::get_if<HeldLocks>(&taken)) return std::move(*held);
    const LockHolder& holder = std::get<LockHolder>(taken);
    std::wstring who;
    if (!holder.computer.empty()) who += L"компьютер «" + holder.computer + L"», ";
    if (!holder.process.empty()) who += L"процесс " + holder.process + L", ";
    const std::wstring head = L"В папке " + sys::name_of(sys::current_folder()) +
                              L" уже работает программа ВИРН-Дорв (" + who + L"с " + time_text(holder.since) + L")";
    const std::wstring refused = L"Вторая копия программы в этой папке работать не может.";
    if (holder.alive_known) {
      ui::msg_box(head + L".\r\n" + refused, MsgButtons::OK, MsgIcon::Critical, L"Предупреждение");
      ui::end_program(75);
    }
    const auto answer = ui::msg_box(
        head + L" — или работала.\r\n" + refused + L"\r\n" +
            unknown_liveness_text(L"начать работу, «Нет» — проверить еще раз, «Отмена» — завершить программу."),
        MsgButtons::YesNoCancel, MsgIcon::Exclamation, L"Предупреждение", 1);
    if (answer == MsgResult::Yes) {
      try {
        break_lock(holder);
      } catch (const FileError& e) {
        ui::show_file_error(e);
      }
    } else if (answer != MsgResult::No) {
      ui::end_program(75);
    }
  }
}

void clear_dead_storage_locks(const Modul1::RegisterState& state) {
  for (const auto& file : storage_lock_files(Modul1::storage_places(state))) {
    try {
      clear_dead_lock(file);
    } catch (const FileError&) {
      // Told by the first save or deletion that takes this lock.
    }
  }
}

RegisterLock::RegisterLock(const std::wstring& prefix)
    : held_(take_asking({{on_disk(file_name(prefix)), register_named(prefix)}})) {}

MirrorLock::MirrorLock(const Modul1::RegisterState& state) {
  const auto locks = storage_locks(state);
  if (locks.size() > 1) held_ = take_asking({locks.back()});
}

StorageLock::StorageLock(const Modul1::RegisterState& state) : held_(take_asking(storage_locks(state))) {}

}  // namespace dorv::reg
