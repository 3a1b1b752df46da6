// What a whole-program test needs around dorv-scenario: a laid-out program
// folder (data tables, example pack, command files and solver programs, an
// executor, the all-users mirror off) and a run of the runner on a script.
// Include it in a test built with the definitions that
// tests/scenario/CMakeLists.txt gives scenario_tests.
#pragma once
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "text/codepage.h"
#include "storage/line_file.h"

namespace dorv::scenario_test {

namespace fs = std::filesystem;

// A memory file system where there is one: on a busy local disk the flushes
// of every save make many runs slow, not what they do any different.
inline fs::path quick_folder() {
  std::error_code ec;
  return fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm")
                                                                             : fs::temp_directory_path();
}

class ScenarioFolder {
 public:
  // A fresh folder in `base`; with `example_pack` the register unpacks the
  // examples on its first start.
  explicit ScenarioFolder(bool example_pack = true, const fs::path& base = fs::temp_directory_path()) {
    static int count = 0;
    root_ = base / ("dorv_scenario_" + std::to_string(::getpid()) + "_" + std::to_string(++count));
    users_root_ = root_;
    fs::remove_all(root_);
    fs::create_directories(dir());
    for (const char* f : {"trub.inf", "klap.inf", "kltr.inf"}) fs::copy_file(fs::path(DORV_DATA_DIR) / f, dir() / f);
    if (example_pack)
      for (const char* f : {"demo.ini", "demo"}) fs::copy_file(fs::path(DORV_DATA_DIR) / f, dir() / f);
    for (const char* f : {"prom1.bat", "prom2.bat", "prom3.bat"}) fs::copy_file(fs::path(DORV_BATCH_DIR) / f, dir() / f);
    for (const auto& p : programs()) fs::copy_file(p, dir() / p.filename());
    put("sign.txt", L"Иванов И.И.\r\n");
    put("nozapas.txt", L"");
  }
  ~ScenarioFolder() { fs::remove_all(root_); }
  ScenarioFolder(const ScenarioFolder&) = delete;
  ScenarioFolder& operator=(const ScenarioFolder&) = delete;

  fs::path dir() const { return root_ / program_; }
  // The program folder moved to another name beside it.
  void move_program_folder(const std::string& name) {
    fs::rename(dir(), root_ / name);
    program_ = name;
  }
  // Every run goes through this command first (another computer's view).
  void run_through(const std::string& wrapper) { wrapper_ = wrapper; }
  // Every run by another user of this computer (only root may), under a
  // umask of their own, in the supplementary groups given ("4242,4243"; none
  // when empty). The program folder is given to that user.
  void run_as_user(uid_t user, const std::string& umask, const std::string& groups = "") {
    for (const auto& e : fs::recursive_directory_iterator(dir())) (void)::lchown(e.path().c_str(), user, user);
    (void)::lchown(dir().c_str(), user, user);
    const std::string id = std::to_string(user);
    run_through("sh -c 'umask " + umask + " && exec \"$@\"' sh setpriv --reuid=" + id + " --regid=" + id +
                (groups.empty() ? " --clear-groups " : " --groups=" + groups + " "));
  }
  // The all-users mirror on: its folder lies beside the program folder.
  void use_mirror() {
    fs::remove(dir() / "nozapas.txt");
    environment_ = "ALLUSERSPROFILE='" + (users_root_ / "users").string() + "' ";
  }
  // The mirror of another program folder of the same computer: two folders,
  // each with a register of its own, share the one all-users mirror.
  void share_mirror_of(const ScenarioFolder& other) {
    users_root_ = other.users_root_;
    use_mirror();
  }
  fs::path mirror() const { return users_root_ / "users" / "VIRN-Dorv" / "Perform"; }
  // The lock file of the mirror, which the program folders that share it take.
  fs::path mirror_lock() const { return mirror().parent_path() / "prr.lck"; }
  // The program folder and the mirror of another folder as they stand. The
  // programs, the same in every folder, are not copied again.
  void copy_from(const ScenarioFolder& other) {
    for (const auto& e : fs::directory_iterator(dir())) {
      bool program = false;
      for (const auto& p : programs()) program = program || e.path().filename() == p.filename();
      if (!program) fs::remove_all(e.path());
    }
    fs::copy(other.dir(), dir(), fs::copy_options::recursive | fs::copy_options::skip_existing);
    fs::remove_all(root_ / "users");
    if (fs::exists(other.root_ / "users"))
      fs::copy(other.root_ / "users", root_ / "users", fs::copy_options::recursive);
    if (!other.environment_.empty()) use_mirror();
  }
  // Files of the program folder in windows-1251.
  void put(const std::string& name, std::wstring_view text) const {
    fs::create_directories((dir() / name).parent_path());
    write_bytes(dir() / name, to_cp1251(text));
  }
  std::wstring get(const std::string& name) const {
    const auto bytes = try_read_bytes(dir() / name);
    return bytes ? from_cp1251(*bytes) : L"<missing>";
  }
  bool has(const std::string& name) const { return fs::exists(dir() / name); }
  // The link to the graphics application, set to take netexport's exports:
  // opening a stored network that keeps its drawing asks for it.
  void put_graphics_link() const { put("dorv54.lsp", L"(setq dorv-export \"netexport\")\r\n"); }
#ifdef NETEXPORT_EXE
  // The example network exported by netexport as export/sklad.ko2 (with its
  // scheme and drawing), the register set to take netexport's exports; with
  // a description (netexport's UTF-8 text), that network instead; run
  // through the command `through` where one is given (strace, to stop it at
  // a system call). False when netexport failed.
  bool export_example(const std::string& description = "", const std::string& through = "") const {
    put_graphics_link();
    fs::create_directories(dir() / "export");
    std::string source = NETEXPORT_EXAMPLE;
    if (!description.empty()) {
      source = (root_ / "network.net").string();
      write_bytes(source, description);
    }
    const std::string command = through + "'" + std::string(NETEXPORT_EXE) + "' -t '" + (dir() / "trub.inf").string() +
                                "' -o '" + (dir() / "export").string() + "' -n sklad -w '" + source + "'" +
                                (through.empty() ? "" : " 2> /dev/null");
    return std::system(command.c_str()) == 0;
  }
#endif

  struct Result {
    int exit_code = -1;
    std::string out;  // the transcript, UTF-8
    std::string err;
  };
  // Runs dorv-scenario on a script file; `options` go before the folder.
  // Runs at the same moment on one folder each have a `tag` of their own.
  Result run_file(const fs::path& script, const std::string& options = "", const std::string& tag = "") const {
    const fs::path out = root_ / ("out" + tag + ".txt"), err = root_ / ("err" + tag + ".txt");
    const std::string command = environment_ + wrapper_ + "'" + std::string(DORV_SCENARIO) + "' " + options + " '" +
                                dir().string() + "' '" + script.string() + "' > '" + out.string() + "' 2> '" +
                                err.string() + "'";
    const int rc = std::system(command.c_str());
    Result r;
    r.exit_code = (rc != -1 && WIFEXITED(rc)) ? WEXITSTATUS(rc) : -1;
    r.out = try_read_bytes(out).value_or("");
    r.err = try_read_bytes(err).value_or("");
    return r;
  }
  // Runs dorv-scenario on a script given as text (UTF-8).
  Result run(const std::string& script, const std::string& tag = "") const {
    const fs::path file = root_ / ("script" + tag + ".txt");
    write_bytes(file, script);
    return run_file(file, "", tag);
  }
  // Starts dorv-scenario on a script (UTF-8) without waiting for it, for a
  // test that kills the program during the run; its process number, -1 when
  // it could not be started. Its output goes where run()'s would.
  pid_t start(const std::string& script, const std::string& tag) const {
    const fs::path file = root_ / ("script" + tag + ".txt");
    write_bytes(file, script);
    const std::string out = (root_ / ("out" + tag + ".txt")).string(), err = (root_ / ("err" + tag + ".txt")).string();
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || e < 0 || ::dup2(o, STDOUT_FILENO) < 0 || ::dup2(e, STDERR_FILENO) < 0) ::_exit(127);
    ::execl(DORV_SCENARIO, DORV_SCENARIO, dir().c_str(), file.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // A file beside the program folder, for runs that wait for each other.
  fs::path beside(const std::string& name) const { return root_ / name; }

 private:
  static std::vector<fs::path> programs() {
    std::vector<fs::path> out;
    std::stringstream list(DORV_PROGRAMS);
    for (std::string p; std::getline(list, p, '|');) out.emplace_back(p);
    return out;
  }

  fs::path root_, users_root_;
  std::string program_ = "prog";
  std::string environment_;  // variables set for the runs
  std::string wrapper_;
};

}  // namespace dorv::scenario_test
