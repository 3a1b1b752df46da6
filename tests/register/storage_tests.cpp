// Storing a calculation's working files and record.
#include <algorithm>
#include <fstream>
#include <functional>
#include <thread>

#include "fixture.h"
#include "register/registerlock.h"
#include "storage/save_set.h"
#include "tests/support/failing_writes.h"
#include "tests/support/left_by_a_save.h"
#include "tests/support/lock_holder.h"

namespace regtest {
namespace {

class StorageTest : public RegisterTest {
 protected:
  void SetUp() override {
    RegisterTest::SetUp();
    start();  // first start with the mirror on, no calculations
  }
  // Stored calculation 7-R ("Склад", contract 70) opened, with a new input
  // and report in its working files.
  void open_stored_7_with_new_input() {
    grid(7, L"70", L"Склад");
    put("prr.kat", L" 7-R\r\n70\r\nСклад\r\n");
    Modul1::set_storage_paths(7);
    Modul1::Register.OpenedFromRegister = true;
    put("rezult1.txt", L"new input\r\n");
    put("rezres.txt", L"new report\r\n");
  }
  std::string stored_and_mirrored(const std::string& name) {
    const std::string local = bytes("perform/" + name);
    EXPECT_EQ(try_read_bytes(mirror() / name).value_or("<missing>"), local) << name;
    return local;
  }
};

TEST_F(StorageTest, StoringFollowsTheWorkingFilesAndDropsARemovedEnglishName) {
  grid(7, L"70", L"Склад");
  put("perform/7angl.txt", L"Old name\r\n");
  write_bytes(mirror() / "7angl.txt", "Old name\r\n");
  put("perform/7.kms", L"old scheme");
  Modul1::set_storage_paths(7);
  put("rezult1.txt", L"new input\r\n");
  put("rezres.txt", L"new report\r\n");
  put("rezult.kms", L"new scheme");
  // rezult.dwg does not exist: no drawing is stored; nazangl.txt was deleted
  // by choosing English without a name.
  Modul1::store_working_files(Modul1::Register);
  EXPECT_EQ(stored_and_mirrored("7in.prr"), "new input\r\n");
  EXPECT_EQ(stored_and_mirrored("7res.prr"), "new report\r\n");
  EXPECT_EQ(stored_and_mirrored("7.kms"), "new scheme");
  EXPECT_EQ(stored_and_mirrored("7.dwg"), "<missing>");
  EXPECT_EQ(stored_and_mirrored("7angl.txt"), "<missing>");

  // The grid form stores its own record and neither scheme nor drawing.
  put("rezult2.txt", L"grid record\r\n");
  put("nazangl.txt", L"Store\r\n");
  put("rezult.kms", L"");
  Modul1::store_working_files(Modul1::Register, {L"rezult2.txt", false, false});
  EXPECT_EQ(bytes("perform/7in.prr"), "grid record\r\n");
  EXPECT_EQ(bytes("perform/7angl.txt"), "Store\r\n");
  EXPECT_EQ(bytes("perform/7.kms"), "new scheme");
  EXPECT_FALSE(fs::exists(mirror() / "7angl.txt"));
  // No copy is left beside a stored file.
  for (const auto& e : fs::directory_iterator(at("perform"))) EXPECT_NE(e.path().extension(), ".new");
}

TEST_F(StorageTest, ACatalogThatCannotTakeTheRecordKeepsTheSaveUntilTheNextStartEntersIt) {
  open_stored_7_with_new_input();
  // The catalog cannot be read or written once the files are in place: a
  // folder stands at its name.
  const std::string catalog = bytes("prr.kat");
  fs::remove(at("prr.kat"));
  fs::create_directory(at("prr.kat"));
  host_.answer_message(MsgResult::OK);
  // Stored: its files are in place, and the recovery enters the record.
  EXPECT_TRUE(f().store_calculation({L" 7-R", L"71", L"Новое"}));
  EXPECT_EQ(last_message().text.rfind(L"Файлы расчета 7-R сохранены, но его запись в перечне расчетов не изменена. ", 0),
            0u)
      << to_utf8(last_message().text);
  EXPECT_NE(last_message().text.find(L"Запись будет внесена при следующем сохранении расчета или запуске программы."),
            std::wstring::npos);
  EXPECT_EQ(stored_and_mirrored("7in.prr"), "new input\r\n");
  // The catalog mended, the next start enters the record.
  fs::remove(at("prr.kat"));
  write_bytes(at("prr.kat"), catalog);
  start();
  EXPECT_EQ(bytes("prr.kat"), cp(L" 7-R\r\n71\r\nНовое\r\n"));
  for (const auto& e : fs::directory_iterator(at("perform")))
    EXPECT_FALSE(dorv::testing::left_by_a_save(e.path().filename().string())) << e.path();
}

// Another workstation's user may take over the register's lock while this
// program saves under it: the save stops where it stands, says so, and
// never removes the other's lock. Before it is decided nothing is stored;
// once its files are in place it is stored, and the record waits for the
// recovery.
TEST_F(StorageTest, ASaveWhoseLockAnotherWorkstationTookOverStopsAndSaysSo) {
  const std::string taker = "other-host 4242\r\n";
  const auto taken_over = [&] {
    fs::remove(at("prr.lck"));
    write_bytes(at("prr.lck"), taker);
  };
  struct Case {
    const char* what;
    std::function<bool()> now;  // when the lock is taken over, asked after each step of the save
    bool stored;
    std::wstring told;  // the start of the message
  };
  const Case cases[] = {
      {"while the files are written", [] { return true; }, false,
       L"Расчет 7-R не сохранен: пока он сохранялся, другое рабочее место сняло блокировку перечня расчетов, "
       L"которую держала эта программа.\r\nФайл блокировки: " +
           sys::name_of(at("prr.lck")) +
           L"." + kKeptOpen},
      {"once the files are in place", [this] { return bytes("perform/7res.prr") == "new report\r\n"; }, true,
       L"Файлы расчета 7-R сохранены, но его запись в перечне расчетов не изменена: пока он сохранялся, другое "
       L"рабочее место сняло блокировку перечня расчетов, которую держала эта программа.\r\nФайл блокировки: " +
           sys::name_of(at("prr.lck")) +
           L".\r\nЗапись будет внесена при следующем сохранении расчета или запуске программы."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    open_stored_7_with_new_input();
    const std::string input = bytes("perform/7in.prr");
    bool taken = false;
    SaveSet::after_step = [&] {
      if (!taken && c.now()) {
        taken = true;
        taken_over();
      }
    };
    host_.answer_message(MsgResult::OK);
    EXPECT_EQ(f().store_calculation({L" 7-R", L"71", L"Новое"}), c.stored);
    SaveSet::after_step = nullptr;
    EXPECT_EQ(last_message().text, c.told);
    EXPECT_EQ(bytes("perform/7in.prr"), c.stored ? "new input\r\n" : input);
    EXPECT_EQ(bytes("prr.kat"), cp(L" 7-R\r\n70\r\nСклад\r\n"));
    // The taker's lock stands.
    EXPECT_EQ(bytes("prr.lck"), taker);
    // Once the taker is done, the next start finishes what was decided.
    fs::remove(at("prr.lck"));
    start();
    EXPECT_EQ(bytes("prr.kat"), cp(c.stored ? L" 7-R\r\n71\r\nНовое\r\n" : L" 7-R\r\n70\r\nСклад\r\n"));
    EXPECT_EQ(bytes("perform/7in.prr"), c.stored ? "new input\r\n" : input);
    for (const auto& e : fs::directory_iterator(at("perform")))
      EXPECT_FALSE(dorv::testing::left_by_a_save(e.path().filename().string())) << e.path();
  }
  EXPECT_TRUE(host_.script_done());
}

TEST_F(StorageTest, SavingARecordReplacesOnlyItsOwnRecord) {
  put("prr.kat", L" 115-R\r\n1\r\nА\r\n15-R\r\n2\r\nБ\r\n 5-R\r\n3\r\nВ\r\n 15-R\r\n4\r\nГ\r\n");
  f().ReloadRegister();
  Modul1::Register.OpenedFromRegister = true;
  f().save_catalog_record({L" 15-R", L"22", L"Новое"});
  EXPECT_EQ(bytes("prr.kat"), cp(L" 115-R\r\n1\r\nА\r\n 5-R\r\n3\r\nВ\r\n 15-R\r\n22\r\nНовое\r\n"));
  EXPECT_FALSE(exists("karman1"));

  // An opened calculation while a search result is shown: the result holds
  // the new record once, at its end.
  host_.cancel_input();
  host_.cancel_input();
  host_.answer_input(L"о");  // finds 15-R only ("Новое")
  f().Command4.click();
  f().save_catalog_record({L" 15-R", L"23", L"Новое здание"});
  EXPECT_EQ(bytes("karman1"), cp(L" 15-R\r\n23\r\nНовое здание\r\n"));
  EXPECT_TRUE(Modul1::Register.SearchResultShown);

  // A new calculation leaves the search result first.
  Modul1::Register.OpenedFromRegister = false;
  f().save_catalog_record({L" 16-R", L"", L"Дом"});
  EXPECT_FALSE(exists("karman1"));
  EXPECT_FALSE(Modul1::Register.SearchResultShown);
  EXPECT_EQ(f().Command4.caption(), L"Поиск");
  EXPECT_EQ(read_catalog(L"prr.kat").back().id, L" 16-R");
  // A missing catalog is created with the record.
  fs::remove(at("prr.kat"));
  f().save_catalog_record({L" 17-T", L"5", L"Цех"});
  EXPECT_EQ(bytes("prr.kat"), cp(L" 17-T\r\n5\r\nЦех\r\n"));
}

TEST_F(StorageTest, AStoreThatCannotWriteEveryFileChangesNoStoredFileNorTheCatalog) {
  grid(7, L"70", L"Склад");
  put("perform/7.kms", L"old scheme");
  put("prr.kat", L" 7-R\r\n70\r\nСклад\r\n");
  f().ReloadRegister();
  Modul1::Register.OpenedFromRegister = true;
  Modul1::set_storage_paths(7);
  put("rezult1.txt", L"new input\r\n");
  put("rezres.txt", L"new report\r\n");
  put("rezult.kms", std::wstring(4000, L'x'));  // past the limit, as on a full disk
  const std::string before = bytes("perform/7in.prr") + bytes("perform/7res.prr") + bytes("perform/7.kms");
  host_.answer_message(MsgResult::OK);
  {
    dorv::testing::FileSizeLimit limit(1000);
    EXPECT_FALSE(f().store_calculation({L" 7-R", L"71", L"Новое"}));
  }
  EXPECT_EQ(last_message().text, L"Не удалось сохранить расчет 7-R. Не удалось записать файл «perform/7.kms»: файл "
                                 L"слишком велик. Сохраненные ранее файлы расчета и перечень расчетов не изменены.");
  EXPECT_EQ(bytes("perform/7in.prr") + bytes("perform/7res.prr") + bytes("perform/7.kms"), before);
  EXPECT_EQ(bytes("prr.kat"), cp(L" 7-R\r\n70\r\nСклад\r\n"));
  EXPECT_EQ(try_read_bytes(mirror() / "7in.prr").value_or("<missing>"), "<missing>");
  for (const auto& folder : {at("perform"), mirror()})
    for (const auto& e : fs::directory_iterator(folder))
      EXPECT_FALSE(dorv::testing::left_by_a_save(e.path().filename().string())) << e.path();
  EXPECT_TRUE(host_.script_done());
}

// The mirror is a second copy: a mirror that a save cannot update keeps the
// calculation neither out of the register nor from the user.
TEST_F(StorageTest, AMirrorThatCannotBeUpdatedIsLeftOutAndTheCalculationStored) {
  struct Case {
    const char* what;
    std::function<void()> refuse;
    fs::path refused;  // the file the reason names
  };
  const Case cases[] = {
      // Its lock file cannot be had in the folder above it (a link out).
      {"its lock", [&] { fs::create_symlink(root_ / "nowhere", mirror().parent_path() / "prr.lck"); },
       mirror().parent_path() / "prr.lck"},
      // A file of it cannot be written (a link out of its folder).
      {"its file",
       [&] {
         write_bytes(root_ / "elsewhere", "outside");
         fs::create_symlink(root_ / "elsewhere", mirror() / "3in.prr");
       },
       mirror() / "3in.prr"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.refuse();
    Modul1::Register.OpenedFromRegister = false;
    Modul1::set_storage_paths(3);
    put("rezult1.txt", L"input\r\n");
    put("rezres.txt", L"report\r\n");
    host_.answer_message(MsgResult::OK);
    EXPECT_TRUE(f().store_calculation({L" 3-T", L"1", L"Дом"}));
    ASSERT_TRUE(host_.script_done());
    const std::wstring head = L"Расчет 3-T сохранен, но его копия в папке " + sys::name_of(mirror()) + L" не обновлена. ";
    EXPECT_EQ(last_message().text.rfind(head, 0), 0u) << to_utf8(last_message().text);
    EXPECT_NE(last_message().text.find(L"«" + sys::name_of(c.refused) + L"»"), std::wstring::npos);
    EXPECT_EQ(bytes("perform/3in.prr"), "input\r\n");
    EXPECT_EQ(bytes("prr.kat"), cp(L" 3-T\r\n1\r\nДом\r\n"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(mirror() / "3res.prr")));
    // A grid save writes nothing into the mirror: nothing to tell.
    const std::size_t told = host_.messages().size();
    put("rezult2.txt", L"grid record\r\n");
    EXPECT_TRUE(f().store_calculation({L" 3-T", L"2", L"Дом"}, {L"rezult2.txt", false, false}));
    EXPECT_EQ(host_.messages().size(), told);
    EXPECT_EQ(bytes("perform/3in.prr"), "grid record\r\n");
    // A deletion takes the calculation out of the register and says that
    // the mirror's copy stays.
    if (c.what == std::string("its lock")) {
      f().ReloadRegister();
      select(L"    3-T");
      host_.answer_message(MsgResult::Yes);
      host_.answer_message(MsgResult::OK);
      f().Command5.click();
      EXPECT_EQ(last_message().text.rfind(L"Расчет 3-T удален, но его копия в папке " + sys::name_of(mirror()) +
                                              L" не удалена. ",
                                          0),
                0u)
          << to_utf8(last_message().text);
      EXPECT_FALSE(exists("perform/3in.prr"));
      EXPECT_EQ(bytes("prr.kat"), "");
      fs::remove(mirror().parent_path() / "prr.lck");
    }
    for (const auto& e : fs::directory_iterator(at("perform")))
      EXPECT_FALSE(dorv::testing::left_by_a_save(e.path().filename().string())) << e.path();
    EXPECT_TRUE(host_.script_done());
  }
}

// The deleted calculations the start's copy of a mirror never brings back:
// a number stored again is taken off within its save, and the list stays
// short however often a number is deleted and given again.
TEST_F(StorageTest, ANumberStoredAgainIsDeletedNoMoreAndTheListOfDeletedOnesStaysShort) {
  const auto list_lines = [](const fs::path& folder) {
    const std::string list = try_read_bytes(folder / ".dorv-deleted.lst").value_or("");
    return std::count(list.begin(), list.end(), '\n');
  };
  const auto store_and_delete = [&](int rounds, bool same_input) {
    for (int k = 0; k < rounds; ++k) {
      Modul1::set_storage_paths(5);
      put("rezult1.txt", L"input " + std::to_wstring(same_input ? 0 : k) + L"\r\n");
      put("rezres.txt", L"report\r\n");
      Modul1::store_working_files(Modul1::Register);
      Modul1::delete_stored_calculation(Modul1::Register, 5, {L" 5-T", L"", L""}, {});
    }
  };
  struct Case {
    const char* what;
    bool mirror, shared;
    long after_a_deletion;  // lines the list holds after one deletion
  };
  const Case cases[] = {
      // Only this computer's mirror could bring the program folder's own
      // calculation back, and the deletion took it out of the mirror too.
      {"the program folder's register and its mirror", true, false, 0},
      {"the program folder's register without a mirror", false, false, 1},
      // Another workstation's mirror may hold it.
      {"a shared register", true, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    form_.reset();
    for (const char* name : {"perform", "prr.kat", ".dorv-deleted.lst", "nozapas.txt", "ined1"}) fs::remove_all(at(name));
    fs::remove_all(root_ / "users");
    fs::remove_all(root_ / "shared");
    const fs::path reg = c.shared ? root_ / "shared" : root_ / "prog";
    if (c.shared) {
      fs::create_directories(reg / "perform");
      put("ined1", sys::name_of(reg) + L"/\r\n");
    }
    if (!c.mirror) put("nozapas.txt", L"");
    start();
    store_and_delete(1, true);
    EXPECT_EQ(list_lines(reg), c.after_a_deletion);
    // Stored again with the very input it had: live again, in the same save.
    Modul1::set_storage_paths(5);
    Modul1::store_working_files(Modul1::Register);
    EXPECT_EQ(list_lines(reg), 0);
    Modul1::delete_stored_calculation(Modul1::Register, 5, {L" 5-T", L"", L""}, {});
    store_and_delete(10, false);
    EXPECT_EQ(list_lines(reg), c.after_a_deletion);
  }
}

TEST_F(StorageTest, AHeldRegisterIsWaitedForThenTheUserMayRetryOrGiveUp) {
  const auto wait = RegisterLockWait;
  RegisterLockWait = std::chrono::milliseconds(50);
  dorv::testing::LockHeldByAnotherProcess holder(at("prr.lck"));
  ASSERT_TRUE(holder.held());
  put("rezult1.txt", L"input\r\n");
  put("rezres.txt", L"report\r\n");
  Modul1::set_storage_paths(3);
  Modul1::Register.OpenedFromRegister = false;
  // Given up: nothing is stored, the other workstation's lock stays.
  host_.answer_message(MsgResult::Cancel);
  host_.answer_message(MsgResult::OK);
  EXPECT_FALSE(f().store_calculation({L" 3-R", L"1", L"Дом"}));
  const auto& asked = host_.messages()[host_.messages().size() - 2].request;
  EXPECT_EQ(asked.title, L"Перечень расчетов");
  EXPECT_EQ(asked.buttons, ui::MsgButtons::RetryCancel);
  // The register, the holder's computer and process, and since when.
  const std::wstring head = L"Сейчас перечень расчетов изменяет программа ВИРН-Дорв на компьютере «other-host» "
                            L"(процесс 4242), с ";
  const std::wstring tail = L".\r\nФайл блокировки: " +
                            dorv::from_utf8(fs::absolute(at("prr.lck")).lexically_normal().string()) +
                            L".\r\nПовторить попытку?";
  EXPECT_EQ(asked.text.rfind(head, 0), 0u) << to_utf8(asked.text);
  EXPECT_EQ(asked.text.size() - asked.text.rfind(tail), tail.size()) << to_utf8(asked.text);
  EXPECT_EQ(asked.text.size(), head.size() + 19 + tail.size()) << to_utf8(asked.text);
  EXPECT_EQ(last_message().text, L"Расчет 3-R не сохранен: перечень расчетов занят другим рабочим местом." + kKeptOpen);
  EXPECT_FALSE(exists("perform/3in.prr"));
  EXPECT_TRUE(exists("prr.lck"));
  // Released by the other workstation while this one waits: stored without
  // a word, and the lock is gone again.
  RegisterLockWait = std::chrono::milliseconds(5000);
  std::thread other([&holder] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    holder.let_go();
  });
  const std::size_t told = host_.messages().size();
  EXPECT_TRUE(f().store_calculation({L" 3-R", L"1", L"Дом"}));
  other.join();
  EXPECT_EQ(host_.messages().size(), told);
  EXPECT_EQ(bytes("perform/3in.prr"), "input\r\n");
  EXPECT_EQ(bytes("prr.kat"), cp(L" 3-R\r\n1\r\nДом\r\n"));
  EXPECT_FALSE(exists("prr.lck"));
  EXPECT_TRUE(host_.script_done());
  RegisterLockWait = wait;
}

TEST_F(StorageTest, ARegisterHeldByAnUnknownHolderIsNamedAndMayBeTakenOverByTheUsersWord) {
  // A holder on another computer, where nobody can tell whether it lives:
  // waited for, then the box names the register that is busy, the holder's
  // computer, process and since when, and offers to take it over.
  const auto wait = RegisterLockWait;
  RegisterLockWait = std::chrono::milliseconds(20);
  fs::create_directories(root_ / "shared" / "perform");
  const struct {
    const char* register_kind;
    fs::path lock;
    std::wstring named;
    bool shared;
  } cases[] = {
      {"the program folder's own", at("prr.lck"), L" перечень расчетов занимает ", false},
      {"the shared one", root_ / "shared" / "prr.lck",
       L" общий перечень расчетов в папке " + dorv::from_utf8((root_ / "shared").string()) + L" занимает ", true},
      {"the computer's mirror", mirror().parent_path() / "prr.lck",
       L" копию расчетов этого компьютера в папке " + dorv::from_utf8(mirror().string()) +
           L", которой пользуется и другая папка программы, занимает ",
       false},
  };
  int n = 3;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.register_kind);
    if (c.shared) {
      put("ined1", dorv::from_utf8((root_ / "shared").string()) + L"/\r\n");
      start();
    }
    write_bytes(c.lock, "far-host 77\r\n");
    put("rezult1.txt", L"input\r\n");
    put("rezres.txt", L"report\r\n");
    Modul1::set_storage_paths(++n);
    Modul1::Register.OpenedFromRegister = false;
    // Tried again, then taken over.
    host_.answer_message(MsgResult::No);
    host_.answer_message(MsgResult::Yes);
    const std::size_t before = host_.messages().size();
    EXPECT_TRUE(f().store_calculation({L" " + std::to_wstring(n) + L"-R", L"1", L"Дом"}));
    ASSERT_EQ(host_.messages().size(), before + 2);
    const auto& asked = host_.messages()[before].request;
    EXPECT_EQ(asked.title, L"Перечень расчетов");
    EXPECT_EQ(asked.buttons, ui::MsgButtons::YesNoCancel);
    EXPECT_EQ(asked.default_button, 1);
    EXPECT_EQ(asked.text.rfind(L"С ", 0), 0u) << to_utf8(asked.text);
    for (const std::wstring& part :
         {L" (уже " + std::wstring(), c.named + L"программа ВИРН-Дорв на компьютере «far-host» (процесс 77).\r\n",
          L"Файл блокировки: " + dorv::from_utf8(c.lock.string()) + L".\r\n",
          std::wstring(L"Отсюда нельзя узнать, работает ли еще эта программа."),
          std::wstring(L"«Да» — снять и продолжить, «Нет» — повторить попытку, «Отмена» — отказаться.")})
      EXPECT_NE(asked.text.find(part), std::wstring::npos) << to_utf8(part) << "\n" << to_utf8(asked.text);
    EXPECT_EQ(host_.messages()[before + 1].request.buttons, ui::MsgButtons::YesNoCancel);
    EXPECT_FALSE(fs::exists(c.lock));
    EXPECT_TRUE(locks_held().empty());
  }
  EXPECT_TRUE(host_.script_done());
  RegisterLockWait = wait;
}

TEST_F(StorageTest, TheLockFileIsRemovedOnlyWhileItIsStillItsHoldersOwn) {
  const std::string other = cp(L"other-host 4242\r\n0123456789abcdef0123456789abcdef\r\n");
  {
    RegisterLock lock(L"");
    const std::string mine = bytes("prr.lck");
    // The waiting user still reads the computer and the process first.
    EXPECT_NE(mine.find(" " + std::to_string(::getpid()) + "\r\n"), std::string::npos) << mine;
    { RegisterLock again(L""); }
    EXPECT_EQ(bytes("prr.lck"), mine);
  }
  EXPECT_FALSE(exists("prr.lck"));
  // Deleted by the user as stale while it was held, and taken by another
  // workstation: the first holder's release leaves the other's lock.
  {
    RegisterLock lock(L"");
    fs::remove(at("prr.lck"));
    put_bytes("prr.lck", other);
  }
  EXPECT_EQ(bytes("prr.lck"), other);
}

// A holder tells its locks that another program took over: the name gone,
// or standing for another file or another text; its own file, however it
// is named, is still held.
TEST_F(StorageTest, AHolderTellsWhichOfItsLocksAnotherProgramTookOver) {
  const std::string other = cp(L"other-host 4242\r\n");
  struct Case {
    const char* what;
    std::function<void(const std::string& mine)> meanwhile;
    bool taken_over;
  };
  const Case cases[] = {
      {"left as it was", [](const std::string&) {}, false},
      {"removed", [&](const std::string&) { fs::remove(at("prr.lck")); }, true},
      {"replaced by another's",
       [&](const std::string&) {
         fs::remove(at("prr.lck"));
         put_bytes("prr.lck", other);
       },
       true},
      {"replaced by a copy of its text", [&](const std::string& mine) {
         fs::remove(at("prr.lck"));
         put_bytes("prr.lck", mine);
       },
       true},
      {"written over in place", [&](const std::string&) { std::ofstream(at("prr.lck"), std::ios::app) << 'x'; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(at("prr.lck"));
    auto taken = take_locks({at("prr.lck"), mirror().parent_path() / "prr.lck"}, std::chrono::milliseconds(0));
    ASSERT_TRUE(std::holds_alternative<HeldLocks>(taken));
    const HeldLocks& held = std::get<HeldLocks>(taken);
    EXPECT_TRUE(held.taken_over().empty());
    c.meanwhile(bytes("prr.lck"));
    const auto lost = held.taken_over();
    EXPECT_EQ(lost, c.taken_over ? std::vector<fs::path>{at("prr.lck")} : std::vector<fs::path>{});
  }
}

}  // namespace
}  // namespace regtest
