// The ways a calculation form's save on closing does not happen, for the
// forms' tests: a failure that escapes the register's store, and a register
// held by another workstation whose wait the user gives up. Each form must
// then stay open as it was, and ask again at the next closing.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "register/registerlock.h"
#include "tests/register/fixture.h"
#include "tests/support/lock_holder.h"

namespace regtest {

struct UnsavedClosing {
  const char* what;
  std::function<void()> arrange;
  std::vector<MsgResult> answers;  // to the boxes of the failed save, its question first
  std::wstring told;
  MsgResult then;  // to the question of the next closing: saved once the register is free, or left
};

// A form's fixture with the cases and the closings that fail them.
template <class FormTest>
class UnsavedClosingTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    wait_ = RegisterLockWait;
    RegisterLockWait = std::chrono::milliseconds(20);
  }
  void TearDown() override {
    holder_.reset();
    RegisterLockWait = wait_;
    FormTest::TearDown();
  }

  // Calculation `id`'s save failing first through a working file `read`
  // that cannot be read, then through the busy register.
  std::vector<UnsavedClosing> unsaved_closings(const std::wstring& id, const std::string& read) {
    return {
        {"a failure that escapes the register",
         [read] {
           Modul1::Register.store_calculation = [read](const CatalogRecord&, const Modul1::StoreOptions&) -> bool {
             throw FileError(read, FileError::Step::Read, EIO);
           };
         },
         {MsgResult::Yes, MsgResult::OK},
         L"Расчет не сохранен. Не удалось прочитать файл «" + from_utf8(read) +
             L"»: ошибка чтения или записи на диске.",
         MsgResult::No},
        {"the register held by another workstation, given up",
         [this] { holder_ = std::make_unique<dorv::testing::LockHeldByAnotherProcess>(this->at("prr.lck")); },
         {MsgResult::Yes, MsgResult::Cancel, MsgResult::OK},
         L"Расчет " + id + L" не сохранен: перечень расчетов занят другим рабочим местом." + kKeptOpen, MsgResult::Yes},
    };
  }

  // Closes the form by `exit` as the case fails it: the form stays, the
  // user is told.
  void close_unsaved(ui::CommandButton& exit, const UnsavedClosing& c) {
    const auto store = Modul1::Register.store_calculation;
    c.arrange();
    for (const MsgResult answer : c.answers) this->host_.answer_message(answer);
    exit.click();
    Modul1::Register.store_calculation = store;
    EXPECT_EQ(this->last_message().text, c.told);
    EXPECT_TRUE(this->host_.script_done());
    EXPECT_TRUE(exit.form().loaded());
  }
  // The next closing by the close box, answered as the case says, once the
  // register is free: the form goes and the register comes back.
  void close_again(ui::Form& form, const UnsavedClosing& c) {
    holder_.reset();
    this->host_.answer_message(c.then);
    EXPECT_TRUE(form.close_box());
    EXPECT_TRUE(this->f().visible());
  }

 private:
  std::unique_ptr<dorv::testing::LockHeldByAnotherProcess> holder_;
  std::chrono::milliseconds wait_{};
};

}  // namespace regtest
