// "Новый расчет": the new calculation's number, claimed under the register's
// lock by creating its stored input file, and the choice of its kind.
#include "register/form1.h"

#include <algorithm>

#include "platform/files.h"
#include "platform/host.h"
#include "register/fileops.h"
#include "register/form5.h"
#include "register/modul1.h"
#include "register/number_claim.h"
#include "register/registerlock.h"
#include "storage/line_file.h"
#include "text/codepage.h"
#include "text/number.h"
#include "text/numtext.h"
#include "text/strings.h"

namespace dorv::reg {
using ui::MsgButtons;
using ui::MsgIcon;

bool Form1::number_stored(long long n) const {
  // The catalog may have lost a record (or could not be read) while the
  // calculation's files are still stored: a new calculation never takes a
  // number that would overwrite them.
  const auto files = Modul1::stored_files(register_state_, n);
  return std::any_of(files.begin(), files.end(), [](const std::wstring& file) { return sys::file_exists(file); });
}

bool Form1::take_new_number() {
  release_claimed_number(register_state_);
  const bool shared = !register_state_.RegisterPrefix.empty() &&
                      sys::folder_exists(register_state_.RegisterPrefix + Modul1::kStoredFolder);
  const std::wstring counter = register_state_.RegisterPrefix + kNumberCounterFile;
  struct NoNumberLeft {};
  try {
    // The numbers passed over are each looked for in the stored
    // calculations' folders, listed once.
    const sys::ListingScope listings;
    RegisterLock lock(register_state_.RegisterPrefix);
    // The shared counter advances at every new calculation, so that a
    // number once given is not given again; without it (or without a shared
    // register) the numbers follow the highest one listed.
    long long base = register_state_.HighestCalcNumber;
    if (shared) {
      delete_quietly(kNumberCounterFile);  // an earlier version's copy of the counter, left by an interrupted run
      // A counter that is there but cannot be read stops the new number:
      // taken for a missing one, it would give numbers out again.
      if (const auto line = needed_first_line(counter)) {
        // A counter too long for a whole number has passed every number;
        // one below zero gives no negative numbers.
        bool fits = true;
        base = 0;
        scan_whole(ltrim(*line), base, &fits);
        base = fits ? std::max(base, 0LL) : kLargestCalcNumber;
      }
    }
    // The number is held by creating its stored input file, which only one
    // workstation can do; a number whose files are stored is passed over.
    // Compared before anything is added: a counter at the limit of whole
    // numbers must not wrap round to negative numbers.
    if (base >= kLargestCalcNumber) throw NoNumberLeft{};
    long long n = base + 1;
    std::wstring claim;
    for (;; ++n) {
      if (n > kLargestCalcNumber) throw NoNumberLeft{};
      if (number_stored(n)) continue;
      claim =
          register_state_.RegisterPrefix + Modul1::kStoredFolder + L"\\" + whole_text(n) + Modul1::kStoredInputSuffix;
      if (claim_number(register_state_, claim)) break;
    }
    register_state_.CalcNumberBase = n - 1;
    if (shared) {
      try {
        write_lines_atomic(sys::resolve(counter), {L" " + whole_text(n)});
      } catch (const FileError& e) {
        throw sys::FsError(sys::FsError::PathFileAccess, counter, e.step(), e.error_number());
      }
    }
    return true;
  } catch (const RegisterBusy&) {
    // The user was told and gave up waiting: no number, no calculation.
  } catch (const NoNumberLeft&) {
    ui::msg_box(L"Не удалось получить номер нового расчета: номера расчетов исчерпаны, наибольший номер расчета " +
                    whole_text(kLargestCalcNumber) + L"." +
                    (shared ? L" Счетчик номеров расчетов: " + sys::shown_name(counter) + L"." : std::wstring()),
                MsgButtons::OK, MsgIcon::Exclamation, L"Сообщение");
  } catch (const FileError& e) {
    release_claimed_number(register_state_);
    ui::msg_box(L"Не удалось получить номер нового расчета. " + e.message(), MsgButtons::OK, MsgIcon::Exclamation,
                L"Сообщение");
  } catch (const std::exception&) {
    release_claimed_number(register_state_);
    ui::msg_box(L"Не удалось получить номер нового расчета.", MsgButtons::OK, MsgIcon::Exclamation, L"Сообщение");
  }
  return false;
}

void Form1::Command2_Click() {
  register_state_.OpenedFromRegister = false;
  if (!take_new_number()) return;
  set_enabled(false);
  form5().show();
  hide();
}

}  // namespace dorv::reg
