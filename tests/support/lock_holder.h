// A lock file held by a second, live process: it keeps the kernel lock on
// the file as a running program does, with the holder's text a program
// writes, until the test lets it go (or the object ends). The process then
// ends, and the kernel drops its lock.
#pragma once
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

namespace dorv::testing {

class LockHeldByAnotherProcess {
 public:
  // `who` is what the holder's file says of it ("host pid").
  explicit LockHeldByAnotherProcess(const std::filesystem::path& file, const std::string& who = "other-host 4242") {
    int ready[2], release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
      char done = 0;
      if (fd >= 0 && ::flock(fd, LOCK_EX) == 0) {
        const std::string text = who + "\r\n0123456789abcdef0123456789abcdef\r\nkernel\r\n";
        if (::ftruncate(fd, 0) == 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()))
          done = 1;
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
  // The holder ends, as a program that released its lock... without
  // removing its file: the kernel's lock goes with the process.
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

}  // namespace dorv::testing
