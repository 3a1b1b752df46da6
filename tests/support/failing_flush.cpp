/*
 * Stands in for fsync: a folder's flush fails with EIO while either switch picks it, and every
 * other flush goes to the next fsync in link order.
 */
#include "tests/support/failing_flush.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>

extern "C" int fsync(int fd) {
  using namespace dorv::testing;
  struct stat st {};
  if ((every_folder_flush_fails || folder_whose_flush_fails != 0) && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) &&
      (every_folder_flush_fails || st.st_ino == folder_whose_flush_fails)) {
    errno = EIO;
    return -1;
  }
  // Looked up once, on the first flush passed through; RTLD_NEXT skips this definition and finds
  // the fsync it hides.
  static const auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
  return real(fd);
}
