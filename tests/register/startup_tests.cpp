// Start-up of the register: program folder, write probe, executor, mirror,
// catalog rebuild, example pack; and the closing of the register.
#include "fixture.h"

#include <cstdio>
#include <functional>
#include <optional>

#include "storage/save_journal.h"
#include "tests/support/failing_writes.h"

namespace regtest {
namespace {

// Returns a file's bytes, or the marker "<missing>" when it cannot be read, so an absent file
// fails a comparison without stopping the test.
std::string file_of(const fs::path& p) { return try_read_bytes(p).value_or("<missing>"); }

class StartupTest : public RegisterTest {
 protected:
  // Puts the example pack into the program folder: demo.ini as its index and demo as its data.
  // fs::copy_file throws when the target already exists, so the pack is copied once per test,
  // before start().
  void copy_pack() {
    fs::copy_file(fs::path(DORV_DATA_DIR) / "demo.ini", at("demo.ini"));
    fs::copy_file(fs::path(DORV_DATA_DIR) / "demo", at("demo"));
  }
};

// The eleven files the example pack unpacks. Calculation 2 also has an English name, a scheme and
// a drawing. Each file must match its copy in the examples folder, both in perform and in the
// mirror.
const char* const kExamples[] = {"1in.prr", "1res.prr", "2in.prr", "2res.prr", "2angl.txt", "2.kms", "2.dwg", "3in.prr", "3res.prr", "4in.prr", "4res.prr"};

// No nozapas.txt here, so this first start runs with the mirror on.
TEST_F(StartupTest, FirstStartUnpacksMirrorsAndCataloguesTheExamplePack) {
  copy_pack();
  Form1& r = start();
  EXPECT_EQ(r.caption(), L"ВИРН-Дорв 5.4.0 - Перечень выполненных расчетов");
  EXPECT_EQ(Modul1::Register.ExecutorName, L"Иванов И.И.");
  // Every unpacked file is checked twice, once in perform and once in the mirror, against the same
  // source bytes.
  for (const char* name : kExamples) {
    const std::string source = file_of(fs::path(DORV_EXAMPLES_DIR) / name);
    EXPECT_EQ(bytes(std::string("perform/") + name), source) << name;
    EXPECT_EQ(file_of(mirror() / name), source) << name;
  }
  // The catalog is rebuilt from the unpacked files (the packed one was
  // dropped with the new mirror) and comes out as the pack holds it.
  const std::string catalog = cp(
      L" 1-R\r\n17/05-1\r\nСклад готовой продукции\r\n2-T\r\n18/02\r\nТорговый центр «Северный»\r\n"
      L" 3-R\r\n21/11\r\nАдминистративное здание\r\n 4-R\r\n22/04\r\nСклад\r\n");
  // The rebuilt catalog matches the examples folder's prr.kat byte for byte, and prr2.kat holds
  // the same text.
  EXPECT_EQ(bytes("prr.kat"), catalog);
  EXPECT_EQ(file_of(fs::path(DORV_EXAMPLES_DIR) / "prr.kat"), catalog);
  EXPECT_EQ(bytes("prr2.kat"), catalog);
  EXPECT_TRUE(fs::is_directory(at("versii")));

  ASSERT_EQ(r.ListView1.columns().size(), 3u);
  EXPECT_EQ(r.ListView1.columns()[0].header, L"Номер");
  EXPECT_EQ(r.ListView1.columns()[0].width, 800);
  EXPECT_EQ(r.ListView1.columns()[1].header, L"Дог.");
  EXPECT_EQ(r.ListView1.columns()[2].header, L"Объект");
  EXPECT_EQ(r.ListView1.columns()[2].width, 30000);
  // listed() joins a row's columns with "|" and shows the identifier right-aligned to seven
  // characters. The catalog's " 1-R" (four characters) becomes "    1-R", and "2-T" (three
  // characters) becomes "    2-T".
  EXPECT_EQ(listed(), (std::vector<std::wstring>{L"    1-R|17/05-1|Склад готовой продукции",
                                                 L"    2-T|18/02|Торговый центр «Северный»",
                                                 L"    3-R|21/11|Административное здание",
                                                 L"    4-R|22/04|Склад"}));
  // The selected row is index 3, the fourth and last one. HighestCalcNumber is the largest number
  // in the catalog, here 4.
  EXPECT_EQ(r.ListView1.selected(), 3);
  EXPECT_EQ(Modul1::Register.HighestCalcNumber, 4);
}

// With nozapas.txt present, StorageFolder stays empty and no users/VIRN-Dorv folder is made.
// Because no mirror replaces it, the pack's own prr.kat is kept as it is rather than rebuilt.
TEST_F(StartupTest, NozapasKeepsTheMirrorOffAndThePackedCatalogIsUsed) {
  copy_pack();
  put("nozapas.txt", L"");
  start();
  EXPECT_EQ(Modul1::Register.StorageFolder, L"");
  EXPECT_FALSE(fs::exists(root_ / "users" / "VIRN-Dorv"));
  EXPECT_EQ(bytes("prr.kat"), file_of(fs::path(DORV_EXAMPLES_DIR) / "prr.kat"));
  EXPECT_EQ(f().ListView1.items().size(), 4u);
}

// The catalog is rebuilt in number order: 10, 11 and 12 come after 5 even though they were created
// first. An empty 3in.prr gives no record at all. A missing or empty report, or a "Договор:" line
// that stops at the colon, gives an empty contract. Expected records: 1, 2, 4, 5, 10, 11, 12,
// seven in all.
TEST_F(StartupTest, EmptyCatalogBesideFilledPerformIsRebuiltInNumberOrder) {
  put("nozapas.txt", L"");
  put("prr.kat", L"");
  // Object "Дворец спорта" holds "вор"; the contract is on the "Договор:" line.
  grid(1, L"17/05", L"Дворец спорта");
  put("perform/2in.prr", L" 2-R\r\nСклад\r\n");
  put("perform/2res.prr", L"");  // saved without a run: empty report
  put("perform/3in.prr", L"");   // empty input file: no record
  network(12, L"55", L"Цех");
  network(10, L"56/1", L"Гараж");
  network(11, L"3-R", L"Котельная");  // a contract that reads like a grid identifier
  put("perform/4in.prr", L" 4-R\r\nДом\r\n");  // no report at all
  put("perform/5in.prr", L" 5-R\r\nБаня\r\n");
  put("perform/5res.prr", L"          Договор:\r\n");  // ends right after the colon
  start();
  // In the rebuilt catalog, identifiers are right-aligned to four characters, as in " 5-R" and
  // "10-T".
  EXPECT_EQ(bytes("prr.kat"), cp(L" 1-R\r\n17/05\r\nДворец спорта\r\n"
                                 L" 2-R\r\n\r\nСклад\r\n"
                                 L" 4-R\r\n\r\nДом\r\n"
                                 L" 5-R\r\n\r\nБаня\r\n"
                                 L"10-T\r\n56/1\r\nГараж\r\n"
                                 L"11-T\r\n3-R\r\nКотельная\r\n"
                                 L"12-T\r\n55\r\nЦех\r\n"));
  EXPECT_EQ(f().ListView1.items().size(), 7u);
}

// Here perform does not exist and the mirror holds calculation 5. The files are copied back, and
// the stale catalog is replaced by one rebuilt from them. The contract "9" comes from "Договор:
// 9".
TEST_F(StartupTest, MirrorRestoresAMissingPerformFolderAndRebuildsTheCatalog) {
  fs::create_directories(mirror());
  write_bytes(mirror() / "5in.prr", cp(L" 5-R\r\nБаня\r\n"));
  write_bytes(mirror() / "5res.prr", cp(L"          Договор: 9\r\n"));
  put("prr.kat", L"stale\r\n\r\n\r\n");
  start();
  EXPECT_EQ(bytes("perform/5in.prr"), file_of(mirror() / "5in.prr"));
  EXPECT_EQ(bytes("perform/5res.prr"), file_of(mirror() / "5res.prr"));
  EXPECT_EQ(bytes("prr.kat"), cp(L" 5-R\r\n9\r\nБаня\r\n"));
}

TEST_F(StartupTest, ARestoreFromTheMirrorTellsWhichDeletedCalculationsItLeavesOut) {
  fs::create_directories(mirror());
  for (const int n : {5, 6, 7}) {
    write_bytes(mirror() / (std::to_string(n) + "in.prr"), cp(L" " + std::to_wstring(n) + L"-R\r\nБаня\r\n"));
    write_bytes(mirror() / (std::to_string(n) + "res.prr"), cp(L"          Договор: 9\r\n"));
  }
  // 5 and 7 were deleted from this register as the mirror holds them.
  const auto listed_as = [&](int n) {
    // Sixteen hex digits cover a 64-bit digest, plus one byte for the terminator.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%llx",
                  static_cast<unsigned long long>(digest_of(file_of(mirror() / (std::to_string(n) + "in.prr")))));
    return std::to_string(n) + " " + hex + "\r\n";
  };
  // Only 5 and 7 are listed as deleted, so of the three calculations only 6 comes back. The
  // message names the left-out numbers in ascending order.
  put_bytes(".dorv-deleted.lst", listed_as(5) + listed_as(7));
  host_.answer_message(MsgResult::OK);
  start();
  EXPECT_EQ(last_message().text, L"Расчеты с номерами 5, 7 не скопированы из папки " + sys::name_of(mirror()) +
                                     L" в папку " + sys::name_of(root_ / "prog" / "Perform") +
                                     L": они удалены из перечня расчетов.");
  EXPECT_EQ(listed(), std::vector<std::wstring>{L"    6-R|9|Баня"});
  EXPECT_FALSE(exists("perform/5in.prr"));
  EXPECT_FALSE(exists("perform/7res.prr"));
  // script_done() checks that every queued answer was used, so the message really was shown.
  EXPECT_TRUE(host_.script_done());
}

TEST_F(StartupTest, ThePackNeverReplacesAFileAndToleratesAPackCutShortOrMissing) {
  // A missing pack is an empty one: the folder starts with an empty catalog.
  put("nozapas.txt", L"");
  // Without copy_pack() there is no pack, which gives an empty prr.kat and an empty list.
  // form_.reset() closes the form before the next start.
  start();
  EXPECT_EQ(bytes("prr.kat"), "");
  EXPECT_TRUE(f().ListView1.items().empty());
  form_.reset();

  // A shared register in use (a calculation stored, or a catalog, or a
  // number given out) gets nothing of the pack; a new one gets the pack's
  // files that stay inside it and are whole.
  fs::remove_all(at("perform"));
  fs::remove(at("prr.kat"));
  const fs::path shared = root_ / "shared";
  // ined1 names the shared folder, with a trailing slash, as the place of the register.
  put("ined1", sys::name_of(shared) + L"/\r\n");
  // Each index line gives a name and a length, taken in turn from the data "NEWXX77short". 1in.prr
  // gets "NEW" (3 bytes). "..\x.txt" uses up "XX" (2) but points outside the folder, so it is not
  // written. 7in.prr gets "77" (2). 8in.prr asks for 10 bytes, but only "short" (5) is left, so it
  // is skipped.
  put("demo.ini", L"\"1in.prr\",3\r\n\"..\\x.txt\",2\r\n\"7in.prr\",2\r\n\"8in.prr\",10\r\n");
  put_bytes("demo", "NEWXX77short");
  // Each entry makes the shared register look in use: one by storing an input file, the other by
  // creating a catalog.
  const std::function<void()> in_use[] = {
      [&] { write_bytes(shared / "perform" / "1in.prr", "old"); },
      [&] { write_bytes(shared / "prr.kat", ""); },
  };
  for (const auto& use : in_use) {
    fs::remove_all(shared);
    fs::create_directories(shared / "perform");
    use();
    fs::remove_all(at("perform"));
    fs::remove(at("prr.kat"));
    form_.reset();
    start();
    EXPECT_FALSE(fs::exists(shared / "perform" / "7in.prr"));
    // In both cases the pack is left out: 7in.prr never appears. A stored "old" input is kept, and
    // when only a catalog existed, 1in.prr stays missing.
    EXPECT_EQ(file_of(shared / "perform" / "1in.prr"), fs::exists(shared / "prr.kat") ? "<missing>" : "old");
  }
  fs::remove_all(shared);
  fs::create_directories(shared / "perform");
  fs::remove_all(at("perform"));
  fs::remove(at("prr.kat"));
  form_.reset();
  start();
  EXPECT_EQ(file_of(shared / "perform" / "1in.prr"), "NEW");
  EXPECT_FALSE(fs::exists(shared / "x.txt"));
  EXPECT_EQ(file_of(shared / "perform" / "7in.prr"), "77");
  EXPECT_FALSE(fs::exists(shared / "perform" / "8in.prr"));
}

TEST_F(StartupTest, AFolderThatCannotBeWrittenEndsTheProgramAndLosesNothing) {
  grid(1, L"17/05", L"Склад");
  put("prr.kat", L" 1-R\r\n17/05\r\nСклад\r\n");
  // A folder named "test" stands where the write probe would be created, so the probe fails.
  fs::create_directory(at("test"));  // the probe file cannot be created
  host_.answer_message(MsgResult::OK);
  try {
    start();
    FAIL() << "the program did not end";
  } catch (const ui::ProgramEnd& end) {
    // Exit code 75 is the one expected whenever start-up refuses to go on, here and in the ined1
    // test below.
    EXPECT_EQ(end.exit_code, 75);
  }
  const auto& m = last_message();
  EXPECT_EQ(m.title, L"Предупреждение");
  EXPECT_EQ(m.text, L"У Вас недостаточно прав на работу в каталоге программы!\r\nРабота невозможна.");
  EXPECT_EQ(m.icon, ui::MsgIcon::Critical);
  // The refusal comes before anything is touched: the stored input and the catalog keep their
  // bytes.
  EXPECT_TRUE(exists("perform/1in.prr"));
  EXPECT_EQ(bytes("prr.kat"), cp(L" 1-R\r\n17/05\r\nСклад\r\n"));
}

TEST_F(StartupTest, AnIned1ThatCannotBeReadIsToldAndNoRegisterIsUsed) {
  // The shared register's folder named in a file outside the program
  // folder, reached through a link: refused, not taken as absent.
  grid(1, L"17/05", L"Склад");
  put("prr.kat", L" 1-R\r\n17/05\r\nСклад\r\n");
  write_bytes(root_ / "elsewhere", cp(root_.wstring() + L"/shared/\r\n"));
  // ined1 is a link to a file outside the program folder. It is refused and reported, not treated
  // as a missing ined1.
  fs::create_symlink(root_ / "elsewhere", at("ined1"));
  host_.answer_message(MsgResult::OK);
  try {
    start();
    FAIL() << "the program went on";
  } catch (const ui::ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 75);
  }
  EXPECT_EQ(last_message().text, L"Не удалось прочитать файл «ined1»: файл является ссылкой на файл вне своей "
                                 L"папки.\r\nБез него неизвестно, в какой папке перечень расчетов. Работа невозможна.");
  EXPECT_EQ(bytes("prr.kat"), cp(L" 1-R\r\n17/05\r\nСклад\r\n"));
}

TEST_F(StartupTest, TheExecutorIsAskedOnceAndChangedByItsButton) {
  put("nozapas.txt", L"");
  struct Case {
    const char* name;
    std::optional<std::wstring> answer;  // nothing: Cancel
    std::string sign;
  };
  // When sign.txt is missing, the executor is asked for once. Cancel writes just "\r\n"; a typed
  // name is written followed by CRLF.
  for (const Case& c : {Case{"cancelled", std::nullopt, "\r\n"}, Case{"typed", L"Петров П.П.", cp(L"Петров П.П.\r\n")}}) {
    SCOPED_TRACE(c.name);
    fs::remove(at("sign.txt"));
    // The queued answer has to be set before start(), because the question is asked during
    // start-up.
    c.answer ? host_.answer_input(*c.answer) : host_.cancel_input();
    start(false);
    EXPECT_EQ(host_.inputs().back().request.title, L"Исполнитель");
    EXPECT_EQ(host_.inputs().back().request.prompt,
              L"Укажите инициалы и фамилию исполнителя расчетов на Вашем компьютере");
    EXPECT_EQ(Modul1::Register.ExecutorName, c.answer.value_or(L""));
    EXPECT_EQ(bytes("sign.txt"), c.sign);
  }

  // An empty sign.txt is not asked about.
  put("sign.txt", L"");
  start(false);
  EXPECT_EQ(Modul1::Register.ExecutorName, L"");
  EXPECT_TRUE(host_.script_done());

  // The executor button: Cancel empties the name but keeps sign.txt.
  put("sign.txt", L" Иванов И.И. \r\n");
  host_.cancel_input();
  f().Command6.click();
  const auto& box = host_.inputs().back().request;
  EXPECT_EQ(box.prompt, L"Исполнитель расчетов на данном компьютере \r\nИванов И.И..\r\nПри необходимости изменить "
                        L"исполнителя расчетов укажите его инициалы и фамилию и нажмите кнопку OK");
  EXPECT_EQ(box.default_text, L"Иванов И.И.");
  // Cancel empties the name for this run but leaves the file unchanged. An answer rewrites the
  // file without the padding.
  EXPECT_EQ(Modul1::Register.ExecutorName, L"");
  EXPECT_EQ(bytes("sign.txt"), cp(L" Иванов И.И. \r\n"));
  host_.answer_input(L"Сидоров С.С.");
  f().Command6.click();
  EXPECT_EQ(Modul1::Register.ExecutorName, L"Сидоров С.С.");
  EXPECT_EQ(bytes("sign.txt"), cp(L"Сидоров С.С.\r\n"));
}

// The executor's name cannot be kept: a file size limit, a full and a
// read-only file system (the last two where the test may mount one).
TEST_F(StartupTest, AnExecutorThatCannotBeSavedIsOneRussianMessageAndTheOldNameStays) {
  enum class Failure { SizeLimit, Full, ReadOnly };
  struct Case {
    const char* name;
    Failure failure;
    const wchar_t* reason;
  };
  for (const Case& c : {Case{"size limit", Failure::SizeLimit, L"файл слишком велик"},
                        Case{"full", Failure::Full, L"на диске нет места"},
                        Case{"read-only", Failure::ReadOnly, L"диск доступен только для чтения"}}) {
    SCOPED_TRACE(c.name);
    // The volume is needed only for the full and read-only cases. Where mounting is refused, the
    // case is skipped.
    std::optional<dorv::testing::SmallVolume> volume;
    if (c.failure != Failure::SizeLimit) {
      volume.emplace(root_ / "prog");
      if (!volume->mounted()) continue;  // mounting is not permitted here
    }
    put("nozapas.txt", L"");
    put("sign.txt", L"Иванов И.И.\r\n");
    // Start-up runs before the failure is set up, so sign.txt is read normally and only the
    // button's write can fail.
    start();
    host_.clear_records();
    std::optional<dorv::testing::FileSizeLimit> size_limit;
    switch (c.failure) {
      // A 4-byte file size limit is far below the new name's encoded length, so writing it fails.
      case Failure::SizeLimit: size_limit.emplace(4); break;
      case Failure::Full: volume->fill(); break;
      case Failure::ReadOnly: ASSERT_TRUE(volume->make_read_only()); break;
    }
    host_.answer_input(L"Сидоров С.С.");
    host_.answer_message(MsgResult::OK);
    f().Command6.click();
    // The limit is lifted right after the click so that later writes in the test are not cut
    // short.
    size_limit.reset();
    // Exactly one message: the failure report, with no question about the executor asked before
    // it.
    ASSERT_EQ(host_.messages().size(), 1u);
    EXPECT_EQ(last_message().text, std::wstring(L"Не удалось записать файл «sign.txt»: ") + c.reason + L".");
    EXPECT_EQ(bytes("sign.txt"), cp(L"Иванов И.И.\r\n"));
    // No temporary "sign.txt.*" file may be left behind after the failed write.
    for (const auto& e : fs::directory_iterator(root_ / "prog")) {
      EXPECT_EQ(e.path().filename().string().find("sign.txt."), std::string::npos) << e.path();
    }
    EXPECT_EQ(Modul1::Register.ExecutorName, L"Сидоров С.С.");  // used for this run
    form_.reset();
  }
}

// Here the register is the shared folder, with the mirror off.
TEST_F(StartupTest, ClosingDeletesDrawingCopiesAndTemporaryFiles) {
  put("nozapas.txt", L"");
  const fs::path shared = root_ / "shared";
  fs::create_directories(shared / "perform");
  put("ined1", sys::name_of(shared) + L"/\r\n");
  start();
  put("prr.kat", L" 1-R\r\n1\r\nА\r\n");
  for (const char* name : {"versii/1-1.dwg", "versii/1-1.bak", "versii/keep.txt", "karman1", "spr.out", "prk1.kat", "a"})
    put(name, L"x");
  // Command3 closes the form. Copies of drawings in versii and temporary files are deleted, and
  // any other file in versii is kept. The program folder's prr.kat ends up in the shared folder as
  // prr1.kat.
  f().Command3.click();
  EXPECT_FALSE(f().loaded());
  for (const char* name : {"versii/1-1.dwg", "versii/1-1.bak", "karman1", "spr.out", "prk1.kat", "a", "prr2.kat"})
    EXPECT_FALSE(exists(name)) << name;
  EXPECT_TRUE(exists("versii/keep.txt"));
  EXPECT_EQ(file_of(shared / "prr1.kat"), cp(L" 1-R\r\n1\r\nА\r\n"));
}

}  // namespace
}  // namespace regtest
