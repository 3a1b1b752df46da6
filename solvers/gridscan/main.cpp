#include <new>
#include <string>
#include <vector>

#include "solvers/common/gridparams.h"
#include "solvers/gridscan/gridscan.h"

// A last resort: the run itself ends a lack of memory with its message.
int main(int argc, char** argv) try {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return dorv::solvers::run_grid_scan(args, dorv::solvers::stdout_console());
} catch (const std::bad_alloc&) {
  return dorv::solvers::refuse_for_memory(dorv::solvers::stdout_console());
}
