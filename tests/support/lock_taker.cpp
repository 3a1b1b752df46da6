// lock-taker: a program that takes a lock file of storage/lock_file.h, for
// the tests that need a holder in a process of its own, seen as another
// computer or another user, or many takings from two sides at once.
//
//   lock-taker hold FILE [WAIT_MS]   takes the lock (waiting up to WAIT_MS),
//                                    says "taken" or "busy ALIVE_KNOWN WHO",
//                                    and holds it until its input ends
//   lock-taker crash FILE            takes the lock and ends without a word,
//                                    as a crash ends a holder
//   lock-taker count FILE COUNTER N  N times: takes the lock, adds one to the
//                                    number in COUNTER, releases the lock
//   lock-taker probe FILE N          N times: takes the lock without
//                                    waiting; says how often it was busy and
//                                    how often the holder went unnamed
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <variant>

#include "storage/lock_file.h"
#include "text/codepage.h"

namespace {

using dorv::HeldLocks;
using dorv::LockHolder;

int usage() {
  std::cerr << "usage: lock-taker hold FILE [WAIT_MS] | crash FILE | count FILE COUNTER N | probe FILE N\n";
  return 1;
}

// The counter: twelve digits, rewritten in place, so that its size never
// changes under a reader on another side of a share.
bool add_one(const char* counter) {
  const int fd = ::open(counter, O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  char digits[13] = {};
  const bool read = ::pread(fd, digits, 12, 0) == 12;
  char next[24];
  std::snprintf(next, sizeof next, "%012lld", (read ? std::atoll(digits) : 0) + 1);
  const bool written = read && ::pwrite(fd, next, 12, 0) == 12;
  return ::close(fd) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string mode = argv[1];
  const std::filesystem::path file = argv[2];
  try {
    if (mode == "hold") {
      const int wait = argc > 3 ? std::atoi(argv[3]) : 0;
      auto taken = dorv::take_locks({file}, std::chrono::milliseconds(wait));
      if (auto* busy = std::get_if<LockHolder>(&taken)) {
        std::cout << "busy " << busy->alive_known << " " << dorv::to_utf8(busy->who) << std::endl;
        return 2;
      }
      std::cout << "taken" << std::endl;
      std::string line;
      while (std::getline(std::cin, line)) {
      }
      return 0;
    }
    if (mode == "crash") {
      auto taken = dorv::take_locks({file}, std::chrono::seconds(10));
      std::_Exit(std::holds_alternative<HeldLocks>(taken) ? 0 : 2);
    }
    if (mode == "count" && argc == 5) {
      const long n = std::atol(argv[4]);
      for (long k = 0; k < n; ++k) {
        auto taken = dorv::take_locks({file}, std::chrono::seconds(60));
        if (!std::holds_alternative<HeldLocks>(taken)) {
          std::cerr << "lock-taker: still busy after a minute\n";
          return 2;
        }
        if (!add_one(argv[3])) {
          std::cerr << "lock-taker: the counter cannot be rewritten\n";
          return 1;
        }
      }
      return 0;
    }
    if (mode == "probe" && argc == 4) {
      const long n = std::atol(argv[3]);
      long busy = 0, unnamed = 0;
      for (long k = 0; k < n; ++k) {
        auto taken = dorv::take_locks({file}, std::chrono::milliseconds(0));
        if (auto* holder = std::get_if<LockHolder>(&taken)) {
          ++busy;
          if (holder->who.empty()) ++unnamed;
        }
      }
      std::cout << "busy " << busy << " unnamed " << unnamed << std::endl;
      return 0;
    }
  } catch (const std::exception& e) {
    std::cerr << "lock-taker: " << e.what() << "\n";
    return 1;
  }
  return usage();
}
