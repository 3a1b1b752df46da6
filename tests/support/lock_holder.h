// Holders of a lock file in a process of their own.
//
// LockHeldByAnotherProcess holds it as the program did before this version:
// the flock version kept a kernel lock (flock) on the file with its text
// "host pid", a token and "kernel"; the earliest version made the file
// exclusively with the one line "host pid" and held no kernel lock, and the
// version after it did the same with a token as the second line. It holds
// until the test lets it go (or the object ends); the process then ends
// without removing the file, and the kernel drops its lock.
//
// LockTaker runs the lock-taker program (tests/support/lock_taker.cpp),
// which holds it as this version does, through a command that may make it
// another computer (AnotherComputer), another user or a process namespace of
// its own; RunningCommand runs any other command so.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "storage/line_file.h"

namespace dorv::testing {

// A process number that no process has now: a child that has ended.
inline pid_t ended_process() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

enum class EarlierVersion { Previous, Earliest, EarliestWithToken };

class LockHeldByAnotherProcess {
 public:
  // `who` is what the holder's file says of it ("host pid"); empty: this
  // computer's host name and the holder's own process.
  explicit LockHeldByAnotherProcess(const std::filesystem::path& file, const std::string& who = "other-host 4242",
                                    EarlierVersion version = EarlierVersion::Previous) {
    int ready[2], release[2];
    if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      char host[256] = {};
      ::gethostname(host, sizeof host - 1);
      const std::string me = who.empty() ? std::string(host) + " " + std::to_string(::getpid()) : who;
      char done = 0;
      if (version == EarlierVersion::Previous) {
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd >= 0 && ::flock(fd, LOCK_EX) == 0) {
          const std::string text = me + "\r\n0123456789abcdef0123456789abcdef\r\nkernel\r\n";
          if (::ftruncate(fd, 0) == 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()))
            done = 1;
        }
      } else {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        const std::string text =
            me + "\r\n" + (version == EarlierVersion::EarliestWithToken ? "0123456789abcdef0123456789abcdef\r\n" : "");
        if (fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size())) done = 1;
        if (fd >= 0) ::close(fd);
      }
      if (::write(ready[1], &done, 1) != 1) ::_exit(1);
      char byte;
      while (::read(release[0], &byte, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char done = 0;
    held_ = ::read(ready[0], &done, 1) == 1 && done == 1;
    ::close(ready[0]);
  }
  ~LockHeldByAnotherProcess() { let_go(); }
  LockHeldByAnotherProcess(const LockHeldByAnotherProcess&) = delete;
  LockHeldByAnotherProcess& operator=(const LockHeldByAnotherProcess&) = delete;

  bool held() const { return held_; }
  pid_t pid() const { return pid_; }
  // The holder ends, as a program that crashed: its file stays, its kernel
  // lock goes with the process.
  void let_go() {
    if (release_ >= 0) ::close(release_);
    release_ = -1;
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool held_ = false;
};

// A command prefix that runs what follows as another computer: a namespace
// of its own for the host name and the mounts, in which the computer's boot
// and persistent identity are others, and so is its disk's /var/tmp (the
// folder `var_tmp`, else one in `scratch`): with this computer's host name,
// machine identity and /var/tmp folder, this computer in another boot. Empty
// where such a namespace cannot be made here (no privilege); why in
// why_not().
class AnotherComputer {
 public:
  AnotherComputer(const std::filesystem::path& scratch, const std::string& host = "far-station",
                  const std::string& boot = "0f0e0d0c-0b0a-4909-8807-060504030201",
                  const std::string& machine = "feedfacefeedfacefeedfacefeedface",
                  std::filesystem::path var_tmp = {}) {
    std::filesystem::create_directories(scratch);
    const auto script = scratch / "as_another_computer.sh", boot_file = scratch / ("boot-" + boot),
               machine_file = scratch / ("machine-" + machine);
    if (var_tmp.empty()) var_tmp = scratch / "var-tmp";
    std::filesystem::create_directories(var_tmp);
    write_bytes(boot_file, boot + "\n");
    write_bytes(machine_file, machine + "\n");
    write_bytes(script,
                "hostname \"$1\" && mount --bind \"$2\" /proc/sys/kernel/random/boot_id && "
                "mount --bind \"$3\" /etc/machine-id && mount --bind \"$4\" /var/tmp && shift 4 && exec \"$@\"\n");
    const std::string prefix = "unshare -mu sh '" + script.string() + "' '" + host + "' '" + boot_file.string() + "' '" +
                               machine_file.string() + "' '" + var_tmp.string() + "' ";
    if (std::system((prefix + "true > /dev/null 2>&1").c_str()) == 0)
      prefix_ = prefix;
    else
      why_not_ = "no namespace with a host name, a boot and a machine identity of its own may be made here";
  }
  const std::string& prefix() const { return prefix_; }
  const std::string& why_not() const { return why_not_; }

 private:
  std::string prefix_, why_not_;
};

// A command run through the shell in a process of its own: it answers one
// line once it is ready, and goes on until its input ends.
class RunningCommand {
 public:
  explicit RunningCommand(const std::string& command) {
    int to_child[2], from_child[2];
    // Close-on-exec, so that a command started later holds no end of them.
    if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(to_child[0], 0);
      ::dup2(from_child[1], 1);
      ::close(to_child[1]);
      ::close(from_child[0]);
      ::execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    input_ = to_child[1];
    char c;
    while (::read(from_child[0], &c, 1) == 1 && c != '\n') answer_ += c;
    ::close(from_child[0]);
  }
  ~RunningCommand() { let_go(); }
  RunningCommand(const RunningCommand&) = delete;
  RunningCommand& operator=(const RunningCommand&) = delete;

  const std::string& answer() const { return answer_; }
  pid_t pid() const { return pid_; }
  // Its input ends, and so does the command.
  void let_go() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // Ends at once, as a crash does.
  void crash() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    let_go();
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  std::string answer_;
};

// The lock-taker program holding a lock ("hold"): started through
// `prefix` (another computer, another user), it answers once it has taken
// the lock or found it busy ("taken", or "busy ALIVE_KNOWN WHO"), and holds
// it until let go, then releases it as a program does; crashed, its lock
// file stays.
class LockTaker : public RunningCommand {
 public:
  LockTaker(const std::string& exe, const std::string& prefix, const std::filesystem::path& file, int wait_ms = 0)
      : RunningCommand(prefix + "'" + exe + "' hold '" + file.string() + "' " + std::to_string(wait_ms)) {}
  bool held() const { return answer() == "taken"; }
};

}  // namespace dorv::testing
