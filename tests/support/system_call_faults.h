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

// What goes before a command to give it `fault` ("signal=KILL",
// "error=EIO") at the `count`-th call of `call` ("rename").
inline std::string with_fault_at(const std::string& call, int count, const std::string& fault = "signal=KILL") {
  return "strace -qq -o /dev/null -e inject=" + call + ":" + fault + ":when=" + std::to_string(count) + " ";
}

}  // namespace dorv::testing
