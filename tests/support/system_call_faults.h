// Faults placed at a program's system calls by strace's fault injection: the
// program killed at, or refused, the n-th call of a name, as a crash, a kill
// or a failing disk would stop it there.
#pragma once
#include <cstdlib>
#include <string>

namespace dorv::testing {

// False where strace is missing or may not trace (no ptrace in a container).
inline bool system_call_faults_available() {
  return std::system("strace -qq -o /dev/null true > /dev/null 2>&1") == 0;
}

// What goes before a command to run it under strace with these options. A
// program built with the address sanitizer cannot look for leaks while it
// is traced, and fails at its end: it is told not to look.
inline std::string under_strace(const std::string& options) {
  return "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" strace -qq " + options + " ";
}

// What goes before a command to give it `fault` ("signal=KILL",
// "error=EIO") at the `count`-th call of `call` ("rename").
inline std::string with_fault_at(const std::string& call, int count, const std::string& fault = "signal=KILL") {
  return under_strace("-o /dev/null -e inject=" + call + ":" + fault + ":when=" + std::to_string(count));
}

// The calls that a file system may refuse: a refusal of another (getpid's)
// is no fault a program meets.
inline bool file_system_call(const std::string& call) {
  for (const char* name : {"openat", "open", "creat", "read", "write", "pwrite64", "close", "fsync", "fdatasync",
                           "fchmod", "fchown", "newfstatat", "fstat", "stat", "lstat", "statx", "rename", "renameat",
                           "renameat2", "unlink", "unlinkat", "link", "linkat", "mkdir", "getdents64", "ftruncate"})
    if (call == name) return true;
  return false;
}

}  // namespace dorv::testing
