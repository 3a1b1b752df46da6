// Saves and deletions stopped dead after each of their steps, where two
// program folders share the stored calculations: one register used from two
// program folders (each with its own all-users mirror), or two registers of
// one computer that share its mirror. Whoever starts next, each folder ends
// wholly old or wholly new, every mirror holds what its register holds, and
// a deleted calculation never comes back.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>

#include "register/catalog.h"
#include "tests/scenario/runner.h"
#include "tests/scenario/scenario.h"
#include "tests/support/left_by_a_save.h"
#include "tests/support/lock_holder.h"

namespace {

using dorv::scenario_test::quick_folder;
using dorv::scenario_test::ScenarioFolder;
namespace fs = std::filesystem;

// The stored files of calculation n in a folder, and any hidden file there.
// An empty input file only holds the number of a new calculation that is
// not stored yet: it is no stored file.
std::map<std::string, std::string> files_of(const fs::path& folder, int n) {
  std::map<std::string, std::string> files;
  for (const char* suffix : {"in.prr", "res.prr", ".kms", ".dwg", "angl.txt"})
    if (auto bytes = dorv::try_read_bytes(folder / (std::to_string(n) + suffix)); bytes && !bytes->empty())
      files[suffix] = *bytes;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (dorv::testing::left_by_a_save(e.path().filename().string())) files["hidden " + e.path().filename().string()] = "";
  return files;
}

std::wstring record_of(const fs::path& catalog, int n) {
  std::wstring out;
  for (const auto& r : dorv::reg::read_catalog(dorv::from_utf8(catalog.string())))
    if (dorv::reg::calc_number(r.id) == n) out += r.id + L"|" + r.object;
  return out;
}

const std::string kNewNetwork =
    "click Form1.Command2\nclick Form5.Option2\nopenfile export/sklad.ko2\nclick Form5.Command1\n"
    "type Form4.Text3 Новый склад\nanswer Yes\n";
const std::string kSaveNetwork = "click Form4.Command3\n";
const std::string kShow = "show Form1.ListView1\n";

// The new network's script, the program stopped dead after `stop` steps of
// the save (0: never).
std::string save_new_network(int stop) {
  return kNewNetwork + (stop ? "stop-after-save-step " + std::to_string(stop) + "\n" : "") + kSaveNetwork;
}

// What a program folder of its own, with the mirror on, stores of the new
// network when nothing stops it.
std::map<std::string, std::string> stored_whole_in_a_folder_of_its_own() {
  ScenarioFolder a(false, quick_folder());
  a.use_mirror();
  if (!a.export_example() || a.run(save_new_network(0)).exit_code != 0) return {};
  return files_of(a.dir() / "perform", 1);
}

// Each program folder starts in turn, and none shows a box.
void start_in_turn(std::initializer_list<const ScenarioFolder*> folders) {
  for (const auto* w : folders) {
    const auto start = w->run(kShow);
    EXPECT_EQ(start.exit_code, 0) << start.err;
    EXPECT_EQ(start.out.find("MSGBOX"), std::string::npos) << start.out;
  }
}

// The new network, number n, stands in `perform` wholly as `whole` or not at
// all, the mirror holds the same, and the catalog lists it just when it
// stands.
void expect_whole_and_mirrored(const fs::path& perform, const fs::path& mirror, int n,
                               const std::map<std::string, std::string>& whole) {
  const auto stored = files_of(perform, n);
  EXPECT_TRUE(stored.empty() || stored == whole) << stored.size();
  EXPECT_EQ(files_of(mirror, n), stored);
  EXPECT_EQ(record_of(perform.parent_path() / "prr.kat", n),
            stored.empty() ? L"" : L" " + std::to_wstring(n) + L"-T|Новый склад");
}

// Another computer's view: every run of `w` goes through a namespace of its
// own with this host name, where `users` is mounted at `at` (the path of the
// other computer's all-users folder). False where no such namespace may be
// made.
bool as_other_computer(dorv::scenario_test::ScenarioFolder& w, const fs::path& users, const fs::path& at) {
  if (std::system("unshare -mu sh -c 'hostname \"$(hostname)\" && mount --bind / /mnt' > /dev/null 2>&1") != 0)
    return false;
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  const fs::path script = w.beside("as_other_computer.sh");
  dorv::write_bytes(script, "hostname \"$1\" && mount --bind \"$2\" \"$3\" && shift 3 && exec \"$@\"\n");
  w.run_through("unshare -mu sh '" + script.string() + "' '" + host + "' '" + users.string() + "' '" + at.string() +
                "' ");
  return true;
}

std::string delete_calculation(const std::string& id) {
  return "select Form1.ListView1 " + id + "\nanswer Yes\nclick Form1.Command5\n";
}

// Two program folders on one shared register, each with its own mirror.
struct OneRegister {
  std::unique_ptr<ScenarioFolder> a, b;
  fs::path shared;

  OneRegister() : a(std::make_unique<ScenarioFolder>(false, quick_folder())),
                  b(std::make_unique<ScenarioFolder>(false, quick_folder())) {
    shared = a->dir().parent_path() / "shared";
    fs::create_directories(shared / "perform");
    for (const auto* w : {a.get(), b.get()}) {
      w->put("ined1", dorv::from_utf8(shared.string()) + L"/\r\n");
      const_cast<ScenarioFolder*>(w)->use_mirror();
    }
  }
};

TEST(CrashRecovery, ASaveOnASharedRegisterReachesEveryMirrorWhoeverRecoversFirst) {
  // A stores a new network (five files in the shared register and five in
  // its mirror, two journals) and stops after a step; B starts first and
  // finishes or drops the shared part, then A starts. Number 1 was deleted
  // from the register before: it is deleted no more once the new files are
  // in place, and never before.
  const auto listed_as_deleted = [](const OneRegister& r) {
    return dorv::try_read_bytes(r.shared / ".dorv-deleted.lst").value_or("").find("1 ") == 0;
  };
  const auto deleted_before = [](const OneRegister& r) {
    dorv::write_bytes(r.shared / ".dorv-deleted.lst", "1 123456789abcdef\r\n");
  };
  std::map<std::string, std::string> whole_new;
  {
    OneRegister r;
    ASSERT_TRUE(r.a->export_example());
    deleted_before(r);
    ASSERT_EQ(r.a->run(save_new_network(0)).exit_code, 0);
    whole_new = files_of(r.shared / "perform", 1);
    ASSERT_FALSE(whole_new.empty());
    EXPECT_FALSE(listed_as_deleted(r));
  }
  int steps = 0;
  for (int stop = 1; stop < 40; ++stop) {
    SCOPED_TRACE("stopped after step " + std::to_string(stop));
    OneRegister r;
    ASSERT_TRUE(r.a->export_example());
    deleted_before(r);
    const auto saved = r.a->run(save_new_network(stop));
    if (saved.exit_code == 0) break;
    ASSERT_EQ(saved.exit_code, dorv::scenario::kStoppedInSave) << saved.err;
    steps = stop;
    // The crash left the lock files: the next start takes them over.
    start_in_turn({r.b.get(), r.a.get()});
    expect_whole_and_mirrored(r.shared / "perform", r.a->mirror(), 1, whole_new);
    // Nor is any lock file left, whether or not there was anything to do.
    for (const fs::path& lock : {r.shared / "prr.lck", r.a->mirror_lock(), r.b->mirror_lock()})
      EXPECT_FALSE(fs::exists(lock)) << lock;
    EXPECT_EQ(listed_as_deleted(r), files_of(r.shared / "perform", 1).empty());
  }
  EXPECT_EQ(steps, 5 * 2 + 2 + 5 * 2 + 2);
}

TEST(CrashRecovery, ADeletionIsAllOrNoneAndADeletedCalculationNeverComesBack) {
  // A deletes the network it stored and stops after a step; B starts inside
  // the window, then A, then B once more.
  int steps = 0;
  for (int stop = 1; stop < 40; ++stop) {
    SCOPED_TRACE("stopped after step " + std::to_string(stop));
    OneRegister r;
    ASSERT_TRUE(r.a->export_example());
    ASSERT_EQ(r.a->run(save_new_network(0)).exit_code, 0);
    const auto whole_old = files_of(r.shared / "perform", 1);
    const auto deleted = r.a->run("stop-after-save-step " + std::to_string(stop) + "\n" + delete_calculation("1-T"));
    if (deleted.exit_code == 0) break;
    ASSERT_EQ(deleted.exit_code, dorv::scenario::kStoppedInSave) << deleted.err;
    steps = stop;
    // The crash left the lock files: the next start takes them over.
    start_in_turn({r.b.get(), r.a.get(), r.b.get()});
    expect_whole_and_mirrored(r.shared / "perform", r.a->mirror(), 1, whole_old);
  }
  // Five files and their journal in the register, five in the mirror: two
  // journals, ten deletions, two journals removed.
  EXPECT_EQ(steps, 2 + 10 + 2);
}

TEST(CrashRecovery, TwoRegistersSharingOneMirrorNeverFinishEachOthersSavesHalf) {
  // A and B keep registers of their own and share the computer's mirror. A
  // stores a new network and stops after a step. B starts while a live
  // program holds the mirror's lock: B leaves the mirror alone. Then B
  // starts first, then A, each without a box.
  const auto whole_new = stored_whole_in_a_folder_of_its_own();
  ASSERT_FALSE(whole_new.empty());
  int steps = 0;
  for (int stop = 1; stop < 40; ++stop) {
    SCOPED_TRACE("stopped after step " + std::to_string(stop));
    ScenarioFolder a(false, quick_folder()), b(false, quick_folder());
    a.use_mirror();
    b.share_mirror_of(a);
    ASSERT_TRUE(a.export_example());
    const auto saved = a.run(save_new_network(stop));
    if (saved.exit_code == 0) break;
    ASSERT_EQ(saved.exit_code, dorv::scenario::kStoppedInSave) << saved.err;
    steps = stop;
    // The crash left the lock files, held by nobody. While a live program
    // holds the mirror's lock, B waits and is asked, and cancels; then it
    // starts without a word.
    const auto before = files_of(a.mirror(), 1);
    {
      dorv::testing::LockHeldByAnotherProcess live(a.mirror_lock());
      ASSERT_TRUE(live.held());
      const auto busy = b.run("lock-wait 20\nanswer Cancel\nanswer Cancel\n" + kShow);
      // The box names the mirror that another program folder uses, the
      // holder, and the lock file as it is on the disk.
      EXPECT_NE(busy.out.find("Сейчас копию расчетов этого компьютера в папке " + a.mirror().string() +
                              ", которой пользуется и другая папка программы, изменяет программа ВИРН-Дорв на "
                              "компьютере «other-host» (процесс 4242), с "),
                std::string::npos)
          << busy.out;
      EXPECT_NE(busy.out.find(".\\nФайл блокировки: " + a.mirror_lock().string() + ".\\nПовторить попытку?"),
                std::string::npos)
          << busy.out;
      EXPECT_EQ(files_of(a.mirror(), 1), before);
    }
    start_in_turn({&b, &a});
    expect_whole_and_mirrored(a.dir() / "perform", a.mirror(), 1, whole_new);
    for (const fs::path& lock : {a.dir() / "prr.lck", a.mirror_lock()}) EXPECT_FALSE(fs::exists(lock)) << lock;
  }
  EXPECT_EQ(steps, 5 * 2 + 2 + 5 * 2 + 2);
}

TEST(CrashRecovery, AStartKilledInsideItsCopyOfTheMirrorCopiesItAgainWhole) {
  // A fills the computer's mirror with the examples; B is a new program
  // folder on that computer and copies the mirror into its perform folder,
  // stopped after each file.
  ScenarioFolder a(true, quick_folder());
  a.use_mirror();
  ASSERT_EQ(a.run(kShow).exit_code, 0);
  const auto listed = [](const std::string& out) { return out.substr(out.rfind("Form1.ListView1 =")); };
  const std::string whole_list = listed(a.run(kShow).out);
  std::size_t mirrored = 0;
  for (const auto& e : fs::directory_iterator(a.mirror()))
    if (!dorv::testing::left_by_a_save(e.path().filename().string())) ++mirrored;
  ASSERT_GT(mirrored, 4u);
  int steps = 0;
  for (int stop = 1; stop < 60; ++stop) {
    SCOPED_TRACE("stopped after step " + std::to_string(stop));
    ScenarioFolder b(false, quick_folder());
    b.share_mirror_of(a);
    const auto copied = b.run("stop-after-save-step " + std::to_string(stop) + "\n" + kShow);
    if (copied.exit_code == 0) break;
    ASSERT_EQ(copied.exit_code, dorv::scenario::kStoppedInSave) << copied.err;
    steps = stop;
    const auto start = b.run(kShow);
    EXPECT_EQ(start.exit_code, 0) << start.err;
    EXPECT_EQ(start.out.find("MSGBOX"), std::string::npos) << start.out;
    EXPECT_EQ(listed(start.out), whole_list);
    for (const auto& e : fs::directory_iterator(a.mirror())) {
      const std::string name = e.path().filename().string();
      if (dorv::testing::left_by_a_save(name)) continue;
      EXPECT_EQ(dorv::try_read_bytes(b.dir() / "Perform" / name), dorv::try_read_bytes(e.path())) << name;
    }
    for (const auto& e : fs::directory_iterator(b.dir()))
      EXPECT_FALSE(dorv::testing::left_by_a_save(e.path().filename().string())) << e.path();
  }
  // A step after each file copied, and one once the folder stands.
  EXPECT_EQ(steps, static_cast<int>(mirrored) + 1);
}

TEST(CrashRecovery, ACalculationDeletedOnAnotherWorkstationNeverComesBackFromTheMirror) {
  // B's program folder holds the register that A uses through ined1. A
  // deletes 3-R, which B's own mirror keeps; B's perform folder is lost
  // later, and B's start makes it anew from its mirror.
  ScenarioFolder b(true, quick_folder());
  b.use_mirror();
  ASSERT_EQ(b.run(kShow).exit_code, 0);
  ASSERT_TRUE(fs::exists(b.mirror() / "3in.prr"));
  ScenarioFolder a(false, quick_folder());
  a.use_mirror();
  a.put("ined1", dorv::from_utf8(b.dir().string()) + L"/\r\n");
  const auto deleted = a.run(delete_calculation("3-R"));
  ASSERT_EQ(deleted.exit_code, 0) << deleted.err;
  ASSERT_FALSE(fs::exists(b.dir() / "perform" / "3in.prr"));
  EXPECT_TRUE(fs::exists(b.mirror() / "3in.prr"));

  fs::remove_all(b.dir() / "perform");
  const auto start = b.run("answer OK\n" + kShow);
  EXPECT_EQ(start.exit_code, 0) << start.err;
  // What the copy left out, and why, is told.
  EXPECT_EQ(start.out.rfind("MSGBOX Сообщение | Расчеты с номерами 3 не скопированы из папки " + b.mirror().string() +
                                " в папку " + (b.dir() / "Perform").string() + ": они удалены из перечня расчетов. | OK -> OK\n",
                            0),
            0u)
      << start.out;
  const std::string list = start.out.substr(start.out.rfind("Form1.ListView1 ="));
  EXPECT_EQ(list.find("3-R"), std::string::npos) << start.out;
  EXPECT_NE(list.find("4-R"), std::string::npos) << start.out;
  EXPECT_FALSE(fs::exists(b.dir() / "Perform" / "3in.prr"));
  EXPECT_FALSE(fs::exists(b.dir() / "Perform" / "3res.prr"));
}

TEST(CrashRecovery, ANewCalculationCutShortGivesItsNumberBackAtTheNextStart) {
  // The run ends with the new grid calculation's form open: nothing is
  // unloaded, as a kill ends it. Its number stays held by the empty input
  // file until the program folder's next start.
  ScenarioFolder folder(true, quick_folder());
  ASSERT_EQ(folder.run(kShow).exit_code, 0);
  ASSERT_EQ(folder.run("click Form1.Command2\nclick Form5.Command1\n").exit_code, 0);
  ASSERT_TRUE(fs::exists(folder.dir() / "perform" / "5in.prr"));
  EXPECT_EQ(fs::file_size(folder.dir() / "perform" / "5in.prr"), 0u);
  const auto start = folder.run(kShow + "click Form1.Command2\nclick Form5.Command1\nshow Form2.Text2\n");
  EXPECT_EQ(start.exit_code, 0) << start.err;
  EXPECT_NE(start.out.find("Form2.Text2 =  5-R\n"), std::string::npos) << start.out;
}

TEST(CrashRecovery, ASaveCutShortIsFinishedInAProgramFolderMovedMeanwhile) {
  // The program folder, whose perform folder decides the save, is moved
  // before the next start: the mirror's share finds it by its identifier.
  const auto whole_new = stored_whole_in_a_folder_of_its_own();
  ASSERT_FALSE(whole_new.empty());
  int steps = 0;
  for (int stop = 1; stop < 40; ++stop) {
    SCOPED_TRACE("stopped after step " + std::to_string(stop));
    ScenarioFolder a(false, quick_folder());
    a.use_mirror();
    ASSERT_TRUE(a.export_example());
    const auto saved = a.run(save_new_network(stop));
    if (saved.exit_code == 0) break;
    ASSERT_EQ(saved.exit_code, dorv::scenario::kStoppedInSave) << saved.err;
    steps = stop;
    a.move_program_folder("moved");
    start_in_turn({&a});
    expect_whole_and_mirrored(a.dir() / "perform", a.mirror(), 1, whole_new);
  }
  EXPECT_EQ(steps, 5 * 2 + 2 + 5 * 2 + 2);
}

TEST(CrashRecovery, TwoComputersOfOneHostNameWithTheirMirrorsAtOnePathEachKeepTheirShare) {
  // B is another computer with A's host name, its own all-users folder at
  // the path of A's (a namespace of its own for host name and mounts).
  std::map<std::string, std::string> whole_new;
  {
    OneRegister r;
    ASSERT_TRUE(r.a->export_example());
    ASSERT_EQ(r.a->run(save_new_network(0)).exit_code, 0);
    whole_new = files_of(r.shared / "perform", 1);
  }
  int steps = 0;
  for (int stop = 1; stop < 40; ++stop) {
    SCOPED_TRACE("stopped after step " + std::to_string(stop));
    OneRegister r;
    ASSERT_TRUE(r.a->export_example());
    const auto saved = r.a->run(save_new_network(stop));
    if (saved.exit_code == 0) break;
    ASSERT_EQ(saved.exit_code, dorv::scenario::kStoppedInSave) << saved.err;
    steps = stop;
    const fs::path a_users = r.a->mirror().parent_path().parent_path();
    const fs::path b_users = r.b->mirror().parent_path().parent_path();
    fs::create_directories(r.b->mirror());
    fs::create_directories(a_users);
    r.b->share_mirror_of(*r.a);
    if (!as_other_computer(*r.b, b_users, a_users))
      GTEST_SKIP() << "no namespace with a host name and mounts of its own may be made here";
    start_in_turn({r.b.get(), r.a.get()});
    expect_whole_and_mirrored(r.shared / "perform", r.a->mirror(), 1, whole_new);
    EXPECT_TRUE(files_of(b_users / "VIRN-Dorv" / "Perform", 1).empty());
  }
  EXPECT_EQ(steps, 5 * 2 + 2 + 5 * 2 + 2);
}

// The second new network (number 2), stored whole where nothing stops it,
// in a shared register or in a program folder of its own.
std::map<std::string, std::string> second_stored_whole(bool shared) {
  if (shared) {
    OneRegister r;
    if (!r.a->export_example() || r.a->run(save_new_network(0)).exit_code != 0 ||
        r.a->run(save_new_network(0)).exit_code != 0)
      return {};
    return files_of(r.shared / "perform", 2);
  }
  ScenarioFolder a(false, quick_folder());
  a.use_mirror();
  if (!a.export_example() || a.run(save_new_network(0)).exit_code != 0 || a.run(save_new_network(0)).exit_code != 0)
    return {};
  return files_of(a.dir() / "perform", 2);
}

// Every file and folder under `root`: with their hidden record of where an
// identifier was made taken away, as a version that wrote none left them.
void as_the_previous_version_left(const fs::path& root) {
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.path().filename() == dorv::kFolderRecordFile) fs::remove(e.path());
}

// The start was told that a save waits for this mirror of the workstation it
// was copied from.
bool told_it_waits_for(const std::string& out, const fs::path& mirror) {
  return out.find("оно ждет папку " + mirror.string() + " другого рабочего места, с которого скопировано это") !=
         std::string::npos;
}

TEST(CrashRecovery, AClonedComputerNeverTakesTheOriginalsMirrorForItsOwn) {
  // B is a computer cloned from A after A's first save: A's program folder
  // and all-users folder copied file by file, with their identifiers, B's
  // all-users folder at the path of A's (a namespace of its own, A's host
  // name). Copied as this version left them, or as the version before left
  // them (identifiers without a record: each computer's first start of this
  // version takes them for its own). A saves a second network on the shared
  // register and stops inside the window where journals wait; B starts
  // first, then A.
  const auto whole_new = second_stored_whole(true);
  ASSERT_FALSE(whole_new.empty());
  for (const bool previous_version : {false, true})
    for (int stop = 11; stop <= 22; ++stop) {
      SCOPED_TRACE(std::string(previous_version ? "copied from the previous version" : "copied") +
                   ", stopped after step " + std::to_string(stop));
      OneRegister r;
      ASSERT_TRUE(r.a->export_example());
      ASSERT_EQ(r.a->run(save_new_network(0)).exit_code, 0);
      const fs::path a_users = r.a->mirror().parent_path().parent_path();
      r.b->copy_from(*r.a);
      const fs::path b_users = r.b->mirror().parent_path().parent_path();
      ASSERT_NE(a_users, b_users);
      if (previous_version)
        for (const fs::path& root : {r.a->dir(), r.b->dir(), a_users, b_users, r.shared}) as_the_previous_version_left(root);
      const auto b_mirror = files_of(b_users / "VIRN-Dorv" / "Perform", 1);
      ASSERT_FALSE(b_mirror.empty());
      r.b->share_mirror_of(*r.a);
      if (!as_other_computer(*r.b, b_users, a_users))
        GTEST_SKIP() << "no namespace with a host name and mounts of its own may be made here";
      const auto saved = r.a->run(save_new_network(stop));
      ASSERT_EQ(saved.exit_code, dorv::scenario::kStoppedInSave) << saved.err;
      // A file copy is told by its inode and holds no identifier of A's; the
      // previous version's copy took A's for its own: its start is told that
      // A's mirror waits, once the set is decided.
      const auto first = r.b->run("answer OK\n" + kShow);
      EXPECT_EQ(first.exit_code, 0) << first.err;
      EXPECT_EQ(told_it_waits_for(first.out, r.a->mirror()), previous_version && stop >= 12) << first.out;
      if (!previous_version) {
        EXPECT_EQ(first.out.find("MSGBOX"), std::string::npos) << first.out;
      }
      start_in_turn({r.a.get(), r.b.get()});
      expect_whole_and_mirrored(r.shared / "perform", r.a->mirror(), 2, whole_new);
      EXPECT_TRUE(files_of(b_users / "VIRN-Dorv" / "Perform", 2).empty());
      EXPECT_EQ(files_of(b_users / "VIRN-Dorv" / "Perform", 1), b_mirror);
    }
}

// An ext4 file system in an image file (made anew, or one that stands),
// loop-mounted at a folder while it lives.
class MountedImage {
 public:
  MountedImage(fs::path image, fs::path at, bool make = true) : image_(std::move(image)), at_(std::move(at)) {
    fs::create_directories(at_);
    const std::string made = "truncate -s 32M '" + image_.string() + "' && mkfs.ext4 -q -F '" + image_.string() +
                             "' > /dev/null 2>&1 && ";
    mounted_ = std::system(((make ? made : "") + "mount -o loop '" + image_.string() + "' '" + at_.string() + "'")
                               .c_str()) == 0;
  }
  ~MountedImage() {
    if (mounted_) unmount();
  }
  bool mounted() const { return mounted_; }
  // A byte copy of the image, taken while it is not mounted.
  bool copy_to(const fs::path& copy) {
    unmount();
    const bool copied = std::system(("cp '" + image_.string() + "' '" + copy.string() + "'").c_str()) == 0;
    mounted_ = std::system(("mount -o loop '" + image_.string() + "' '" + at_.string() + "'").c_str()) == 0;
    return copied && mounted_;
  }

 private:
  void unmount() {
    mounted_ = false;
    std::system(("umount '" + at_.string() + "'").c_str());
  }
  fs::path image_, at_;
  bool mounted_ = false;
};

// A disk image clone of A's computer: under another host name with A's
// machine identity or one of its own, or under A's host name and machine
// identity, where nothing tells the clone; each over half of the stops, so
// that the cases run side by side.
struct ImageClone {
  const char* name;
  bool own_host, own_machine;
  int first_stop, last_stop;
  friend void PrintTo(const ImageClone& c, std::ostream* out) { *out << c.name; }
};

class ADiskImageClone : public ::testing::TestWithParam<ImageClone> {};

TEST_P(ADiskImageClone, NeverTakesTheOriginalsMirrorForItsOwn) {
  // A's all-users folder is a file system of its own; B's is a byte copy of
  // it made after A's first save (every inode number the same), mounted at
  // the same path in a namespace of its own. A saves a second network on the
  // shared register and stops; B starts first, then A.
  const ImageClone& c = GetParam();
  const auto whole_new = second_stored_whole(true);
  ASSERT_FALSE(whole_new.empty());
  if (std::system("unshare -mu true > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "no namespace with a host name and mounts of its own may be made here";
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  std::vector<int> lost;
  for (int stop = c.first_stop; stop <= c.last_stop; ++stop) {
    SCOPED_TRACE("stopped after step " + std::to_string(stop));
    OneRegister r;
    ASSERT_TRUE(r.a->export_example());
    const fs::path a_users = r.a->mirror().parent_path().parent_path();
    MountedImage image(r.a->beside("users.img"), a_users);
    if (!image.mounted()) GTEST_SKIP() << "no loop device may be mounted here";
    ASSERT_EQ(r.a->run(save_new_network(0)).exit_code, 0);
    const fs::path copy = r.b->beside("users.img");
    ASSERT_TRUE(image.copy_to(copy));
    // The clone mounted once; each of B's runs sees it at A's path.
    MountedImage clone(copy, r.b->beside("clone"), false);
    ASSERT_TRUE(clone.mounted());
    const fs::path machine = r.b->beside("machine-id");
    dorv::write_bytes(machine, "0123456789abcdef0123456789abcdef\n");
    const fs::path script = r.b->beside("as_clone.sh");
    dorv::write_bytes(script,
                      "hostname \"$1\" && mount --bind \"$2\" \"$3\" && "
                      "{ [ -z \"$4\" ] || mount --bind \"$4\" /etc/machine-id; } && shift 4 && exec \"$@\"\n");
    r.b->share_mirror_of(*r.a);
    r.b->run_through("unshare -mu sh '" + script.string() + "' '" + (c.own_host ? "wsB" : host) + "' '" +
                     r.b->beside("clone").string() + "' '" + a_users.string() + "' '" +
                     (c.own_machine ? machine.string() : "") + "' ");
    const auto saved = r.a->run(save_new_network(stop));
    ASSERT_EQ(saved.exit_code, dorv::scenario::kStoppedInSave) << saved.err;
    const auto first = r.b->run("answer OK\n" + kShow);
    ASSERT_EQ(first.exit_code, 0) << first.err;
    EXPECT_EQ(told_it_waits_for(first.out, r.a->mirror()), stop >= 12) << first.out;
    start_in_turn({r.a.get(), r.b.get()});
    expect_whole_and_mirrored(r.shared / "perform", r.a->mirror(), 2, whole_new);
    if (!files_of(r.shared / "perform", 2).empty() && files_of(r.a->mirror(), 2).empty()) lost.push_back(stop);
  }
  EXPECT_TRUE(lost.empty()) << "the mirror lost the calculation after " << lost.size() << " stops";
}

INSTANTIATE_TEST_SUITE_P(
    CrashRecovery, ADiskImageClone,
    ::testing::Values(ImageClone{"ItsOwnHostName_StoppedEarly", true, false, 11, 16},
                      ImageClone{"ItsOwnHostName_StoppedLate", true, false, 17, 22},
                      ImageClone{"ItsOwnHostNameAndMachineIdentity_StoppedEarly", true, true, 11, 16},
                      ImageClone{"ItsOwnHostNameAndMachineIdentity_StoppedLate", true, true, 17, 22},
                      ImageClone{"TheOriginalsHostNameAndMachineIdentity_StoppedEarly", false, false, 11, 16},
                      ImageClone{"TheOriginalsHostNameAndMachineIdentity_StoppedLate", false, false, 17, 22}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CrashRecovery, ACopiedProgramFolderStartedFirstNeverTakesTheOriginalsPlace) {
  // A copy of the program folder, made after its first save, on the same
  // computer; A saves a second network and stops; A is moved away, and the
  // copy starts first: the mirror's share waits for A, told, and A's start
  // finishes it.
  const auto whole_new = second_stored_whole(false);
  ASSERT_FALSE(whole_new.empty());
  for (int stop = 11; stop <= 22; ++stop) {
    SCOPED_TRACE("stopped after step " + std::to_string(stop));
    ScenarioFolder a(false, quick_folder()), copy(false, quick_folder());
    a.use_mirror();
    ASSERT_TRUE(a.export_example());
    ASSERT_EQ(a.run(save_new_network(0)).exit_code, 0);
    copy.copy_from(a);
    copy.share_mirror_of(a);
    const fs::path original = a.dir() / "perform";
    const auto saved = a.run(save_new_network(stop));
    ASSERT_EQ(saved.exit_code, dorv::scenario::kStoppedInSave) << saved.err;
    a.move_program_folder("moved");
    const auto first = copy.run("answer OK\n" + kShow);
    EXPECT_EQ(first.exit_code, 0) << first.err;
    // Until one of the mirror's own files is in place (the steps after the
    // register's five), only A's folder can tell whether the set was decided.
    EXPECT_EQ(first.out.find("оно ждет папку " + original.string()) != std::string::npos, stop <= 17) << first.out;
    start_in_turn({&a});
    expect_whole_and_mirrored(a.dir() / "perform", a.mirror(), 2, whole_new);
    EXPECT_TRUE(files_of(copy.dir() / "perform", 2).empty());
  }
}

TEST(CrashRecovery, ASaveCutShortWhoseFolderLostItsIdentifierIsFinishedAndTheNextGoesThrough) {
  // The deciding folder's identifier lost after the save stopped (a clean-up
  // of hidden files, a restore); or that and the record of where it was
  // made, once the deciding journal is written.
  const auto whole_new = stored_whole_in_a_folder_of_its_own();
  ASSERT_FALSE(whole_new.empty());
  for (const bool record_too : {false, true})
    for (int stop = record_too ? 12 : 11; stop <= 16; ++stop) {
      SCOPED_TRACE(std::string(record_too ? "identifier and record" : "identifier") + " lost after step " +
                   std::to_string(stop));
      ScenarioFolder a(false, quick_folder());
      a.use_mirror();
      ASSERT_TRUE(a.export_example());
      const auto saved = a.run(save_new_network(stop));
      ASSERT_EQ(saved.exit_code, dorv::scenario::kStoppedInSave) << saved.err;
      ASSERT_TRUE(fs::remove(a.dir() / "perform" / dorv::kFolderIdFile));
      if (record_too) {
        ASSERT_TRUE(fs::remove(a.dir() / "perform" / dorv::kFolderRecordFile));
      }
      start_in_turn({&a});
      expect_whole_and_mirrored(a.dir() / "perform", a.mirror(), 1, whole_new);
      const auto own = files_of(a.dir() / "perform", 1);
      // The next save of that calculation: the one stored opened and saved
      // under another name; or, where it was never stored, the new one saved
      // again (under the same number: the start gave back the one that the
      // cut run claimed).
      const auto next = a.run(own.empty() ? save_new_network(0)
                                          : "select Form1.ListView1 1-T\nclick Form1.Command1\n"
                                            "type Form4.Text3 Склад после сбоя\nanswer Yes\n" + kSaveNetwork);
      EXPECT_EQ(next.exit_code, 0) << next.err;
      EXPECT_EQ(next.out.find("Сохранение, прерванное сбоем"), std::string::npos) << next.out;
      EXPECT_EQ(next.out.find("Не удалось"), std::string::npos) << next.out;
      const auto stored = files_of(a.dir() / "perform", 1);
      EXPECT_EQ(stored.size(), whole_new.size());
      EXPECT_EQ(files_of(a.mirror(), 1), stored);
      EXPECT_EQ(record_of(a.dir() / "prr.kat", 1), own.empty() ? L" 1-T|Новый склад" : L" 1-T|Склад после сбоя");
    }
}

TEST(CrashRecovery, AComputerWhoseHostNameChangedAcrossTheCrashFinishesItsOwnSaveWithoutAWord) {
  // A container gets another host name at each start: its own save cut
  // short after the set was decided is finished by its next start, and
  // nothing of it is left to be told at the one after.
  const auto whole_new = stored_whole_in_a_folder_of_its_own();
  ASSERT_FALSE(whole_new.empty());
  if (std::system("unshare -u sh -c 'hostname renamed-host' > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "no namespace with a host name of its own may be made here";
  for (int stop = 11; stop <= 22; ++stop) {
    SCOPED_TRACE("stopped after step " + std::to_string(stop));
    ScenarioFolder a(false, quick_folder());
    a.use_mirror();
    ASSERT_TRUE(a.export_example());
    const auto saved = a.run(save_new_network(stop));
    ASSERT_EQ(saved.exit_code, dorv::scenario::kStoppedInSave) << saved.err;
    a.run_through("unshare -u sh -c 'hostname renamed-host && exec \"$@\"' sh ");
    start_in_turn({&a, &a});
    expect_whole_and_mirrored(a.dir() / "perform", a.mirror(), 1, whole_new);
    for (const fs::path& folder : {a.dir() / "perform", a.mirror()})
      for (const auto& e : fs::directory_iterator(folder))
        EXPECT_FALSE(e.path().filename().string().starts_with(".dorv-save-")) << e.path();
  }
}

TEST(CrashRecovery, ASaveCutShortUnderAStrictUmaskIsFinishedByAnotherUser) {
  // A program folder that every user may write; its owner saves a new
  // network under umask 077 and stops after a step; another user starts
  // next and finishes or undoes the save without a word.
  std::map<std::string, std::string> whole_new;
  {
    ScenarioFolder a(false, quick_folder());
    ASSERT_TRUE(a.export_example());
    ASSERT_EQ(a.run(save_new_network(0)).exit_code, 0);
    whole_new = files_of(a.dir() / "perform", 1);
  }
  ASSERT_FALSE(whole_new.empty());
  int steps = 0;
  for (int stop = 1; stop < 40; ++stop) {
    SCOPED_TRACE("stopped after step " + std::to_string(stop));
    ScenarioFolder a(false, quick_folder());
    ASSERT_TRUE(a.export_example());
    ASSERT_EQ(a.run(kShow).exit_code, 0);
    ASSERT_EQ(std::system(("chmod -R a+rwX '" + a.dir().string() + "'").c_str()), 0);
    a.run_through("umask 077; ");
    const auto saved = a.run(save_new_network(stop));
    if (saved.exit_code == 0) break;
    ASSERT_EQ(saved.exit_code, dorv::scenario::kStoppedInSave) << saved.err;
    steps = stop;
    a.run_through("setpriv --reuid 65534 --regid 65534 --clear-groups ");
    const auto start = a.run(kShow);
    EXPECT_EQ(start.exit_code, 0) << start.err;
    EXPECT_EQ(start.out.find("MSGBOX"), std::string::npos) << start.out;
    const auto stored = files_of(a.dir() / "perform", 1);
    EXPECT_TRUE(stored.empty() || stored == whole_new) << stored.size();
    EXPECT_EQ(record_of(a.dir() / "prr.kat", 1), stored.empty() ? L"" : L" 1-T|Новый склад");
  }
  EXPECT_GT(steps, 10);
}

TEST(CrashRecovery, AShareWaitingForAFolderAnotherUserKeepsToThemselvesIsToldAsOutOfReach) {
  // Two users of one computer, each with a register of their own, share
  // its mirror; the first keeps their program folder to themselves. Their
  // save stops with its share of the mirror waiting for their perform
  // folder: the second user is told that that folder may not be read (not
  // that it is gone), and the first user's start finishes the save.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run a program as another user here";
  const auto whole_new = stored_whole_in_a_folder_of_its_own();
  ASSERT_FALSE(whole_new.empty());
  ScenarioFolder a(false, quick_folder()), b(false, quick_folder());
  a.use_mirror();
  b.share_mirror_of(a);
  const fs::path all_users = a.mirror().parent_path().parent_path();
  fs::create_directories(all_users);
  fs::permissions(all_users, fs::perms::all | fs::perms::sticky_bit);
  ASSERT_TRUE(a.export_example());
  a.run_as_user(65533, "077");
  b.run_as_user(65534, "022");
  fs::permissions(a.dir(), fs::perms::owner_all);
  ASSERT_EQ(a.run(save_new_network(12)).exit_code, dorv::scenario::kStoppedInSave);
  bool waits = false;
  for (const auto& e : fs::directory_iterator(a.mirror())) waits = waits || e.path().extension() == ".jrn";
  ASSERT_TRUE(waits);
  const fs::path perform = a.dir() / "perform";
  const auto start = b.run("answer OK\n" + kShow);
  EXPECT_EQ(start.exit_code, 0) << start.err << start.out;
  EXPECT_NE(start.out.find("оно ждет папку " + perform.string() + ", где решается, завершить его или отменить. "
                           "Не удалось прочитать папку «" + perform.string() + "»: нет прав доступа."),
            std::string::npos)
      << start.out;
  start_in_turn({&a, &b});
  expect_whole_and_mirrored(perform, a.mirror(), 1, whole_new);
}

TEST(CrashRecovery, WhatAWritingOfTheComputersIdentifierLeftGoesAtTheNextStart) {
  // A kill while the computer's identifier was written: nothing else is
  // left anywhere.
  ScenarioFolder a(false, quick_folder());
  a.use_mirror();
  ASSERT_TRUE(a.export_example());
  ASSERT_EQ(a.run(save_new_network(0)).exit_code, 0);
  const fs::path left[] = {a.mirror().parent_path() / ".dorv-folder.id.tmp4711",
                           a.mirror().parent_path() / ".dorv-folder.made.tmp815"};
  for (const auto& f : left) dorv::write_bytes(f, "0123");
  start_in_turn({&a});
  for (const auto& f : left) EXPECT_FALSE(fs::exists(f)) << f;
  EXPECT_TRUE(fs::exists(a.mirror().parent_path() / dorv::kFolderIdFile));
}

}  // namespace

namespace {

TEST(CrashRecovery, ASaveCutShortInTheMirrorOfACopiedProgramFolderIsFinishedWhateverTheCopyStoredThere) {
  // R2 is a copy of R1's program folder (a second register kept by copying
  // it) and shares the computer's mirror. R1 stores its network again under
  // another name and stops once the set is decided; R2 starts, which
  // finishes the mirror's share, and stores that number again under a name
  // of its own, or deletes it, in its register and the mirror; R1 starts
  // twice.
  const auto resave = [](const std::string& name) {
    return "select Form1.ListView1 1-T\nclick Form1.Command1\ntype Form4.Text3 " + name + "\nanswer Yes\n";
  };
  struct Case {
    const char* what;
    std::string r2_change;
  };
  const Case cases[] = {{"R2 stores the number", resave("Склад R2") + kSaveNetwork},
                        {"R2 deletes the number", delete_calculation("1-T")}};
  for (const Case& c : cases)
    for (const int stop : {12, 17, 22, 23}) {
      SCOPED_TRACE(std::string(c.what) + ", stopped after step " + std::to_string(stop));
      ScenarioFolder r1(false, quick_folder()), r2(false, quick_folder());
      r1.use_mirror();
      ASSERT_TRUE(r1.export_example());
      ASSERT_EQ(r1.run(save_new_network(0)).exit_code, 0);
      r2.copy_from(r1);
      r2.share_mirror_of(r1);
      const auto saved =
          r1.run(resave("Склад после сбоя") + "stop-after-save-step " + std::to_string(stop) + "\n" + kSaveNetwork);
      ASSERT_EQ(saved.exit_code, dorv::scenario::kStoppedInSave) << saved.err;
      const auto changed = r2.run(c.r2_change);
      EXPECT_EQ(changed.exit_code, 0) << changed.err;
      EXPECT_EQ(changed.out.find("прерванное сбоем"), std::string::npos) << changed.out;
      start_in_turn({&r1, &r1});
      EXPECT_EQ(record_of(r1.dir() / "prr.kat", 1), L" 1-T|Склад после сбоя");
      for (const fs::path& folder : {r1.dir() / "perform", r1.mirror()})
        for (const auto& e : fs::directory_iterator(folder))
          EXPECT_FALSE(dorv::testing::left_by_a_save(e.path().filename().string())) << e.path();
    }
}

TEST(CrashRecovery, ACloneWhoseMirrorIsNewOrGoneNeverDropsTheOriginalsShare) {
  // B is a clone of A's computer made after A's first save that kept A's
  // host name, machine identity and all-users folder's inode; its mirror
  // was made anew after the cloning (a copy of what it held, at an inode of
  // its own), or its user removed it. Seen as B sees it: A's mirror put
  // aside and B's in its place. A saves a second network on the shared
  // register and stops before any file of the mirror is in place; B starts
  // first and is told that the save waits for A's mirror; A's start
  // finishes it.
  const auto whole_new = second_stored_whole(true);
  ASSERT_FALSE(whole_new.empty());
  for (const bool removed : {false, true})
    for (const int stop : {12, 17}) {
      SCOPED_TRACE(std::string(removed ? "removed" : "made anew") + ", stopped after step " + std::to_string(stop));
      OneRegister r;
      ASSERT_TRUE(r.a->export_example());
      ASSERT_EQ(r.a->run(save_new_network(0)).exit_code, 0);
      r.b->share_mirror_of(*r.a);
      const fs::path mirror = r.a->mirror(), a_aside = r.a->beside("mirror of A"), b_own = r.b->beside("mirror of B");
      if (!removed) fs::copy(mirror, b_own, fs::copy_options::recursive);
      const auto saved = r.a->run(save_new_network(stop));
      ASSERT_EQ(saved.exit_code, dorv::scenario::kStoppedInSave) << saved.err;
      fs::rename(mirror, a_aside);
      if (!removed) fs::rename(b_own, mirror);
      const auto first = r.b->run("answer OK\nanswer OK\n" + kShow);
      EXPECT_EQ(first.exit_code, 0) << first.err;
      EXPECT_TRUE(told_it_waits_for(first.out, mirror)) << first.out;
      fs::remove_all(mirror);
      fs::rename(a_aside, mirror);
      start_in_turn({r.a.get()});
      expect_whole_and_mirrored(r.shared / "perform", mirror, 2, whole_new);
    }
}

// The journal of a save in a folder (the first one found).
fs::path journal_in(const fs::path& folder) {
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().starts_with(".dorv-save-")) return e.path();
  return {};
}

TEST(CrashRecovery, ADamagedJournalIsToldAndKeptNeverTakenForNone) {
  // A journal is written whole and put in place in one step: one that does
  // not read whole was damaged afterwards. 3-R renamed «Cut», its save
  // stopped with every file in place and the catalog not yet written, its
  // journal then damaged; or a new network's save stopped once decided, the
  // mirror's waiting journal then replaced by a folder.
  const auto change_a_byte = [](const fs::path& j) {
    std::string bytes = dorv::read_bytes(j);
    bytes[bytes.find("note")] = 'N';
    dorv::write_bytes(j, bytes);
  };
  const auto cut = [](const fs::path& j) { fs::resize_file(j, fs::file_size(j) - 4); };
  const auto fifo = [](const fs::path& j) { fs::remove(j), ::mkfifo(j.c_str(), 0644); };
  const auto folder = [](const fs::path& j) { fs::remove(j), fs::create_directory(j); };
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> damage;
    const char* reason;
    bool mirror;
  };
  const Case cases[] = {{"a byte changed", change_a_byte, "файл поврежден", false},
                        {"cut", cut, "файл поврежден", false},
                        {"a named pipe", fifo, "на этом месте находится именованный канал, а не файл", false},
                        {"a folder", folder, "на этом месте находится папка", false},
                        {"the mirror's as a folder", folder, "на этом месте находится папка", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScenarioFolder a(!c.mirror, quick_folder());
    fs::path journal;
    if (c.mirror) {
      a.use_mirror();
      ASSERT_TRUE(a.export_example());
      ASSERT_EQ(a.run(save_new_network(12)).exit_code, dorv::scenario::kStoppedInSave);
      journal = journal_in(a.mirror());
    } else {
      ASSERT_EQ(a.run(kShow).exit_code, 0);
      const auto saved = a.run(
          "select Form1.ListView1 3-R\nclick Form1.Command1\ntype Form2.Text3 Cut\nanswer Yes\n"
          "stop-after-save-step 7\nclick Form2.Command3\n");
      ASSERT_EQ(saved.exit_code, dorv::scenario::kStoppedInSave) << saved.err;
      journal = journal_in(a.dir() / "perform");
    }
    ASSERT_FALSE(journal.empty());
    c.damage(journal);
    for (int start = 0; start < 2; ++start) {
      const auto r = a.run("answer OK\n" + kShow);
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_NE(r.out.find("MSGBOX Сообщение | Сохранение, прерванное сбоем, не удается завершить. Не удалось "
                           "прочитать файл «" + journal.string() + "»: " + c.reason + "."),
                std::string::npos)
          << r.out;
      EXPECT_TRUE(fs::exists(fs::symlink_status(journal))) << journal;
    }
    // The mirror's share is kept whole for when its journal is mended.
    if (c.mirror) {
      int temporaries = 0;
      for (const auto& e : fs::directory_iterator(a.mirror()))
        temporaries += e.path().filename().string().find(".tmp") != std::string::npos;
      EXPECT_EQ(temporaries, 5);
    }
  }
}

}  // namespace
