// optimer PROBLEM: solves the network problem file and leaves the answer file
// of the same stem with ".out" beside it. The answer is emptied once the
// problem file is open, so a problem that is refused or cannot be solved
// leaves it empty.
// Exit codes: 0 solved, 1 bad command line, 2 problem file missing or not
// readable (the message says which, and why), 5 invalid problem, 6 no
// solution, 7 answer file not writable, 8 not enough memory.
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>

#include "standins/optimer/run.h"
#include "text/codepage.h"

namespace {

const wchar_t* const kUsage =
    L"\n\nНеправильные параметры программы optimer! Должно быть:\n    optimer файл_задачи\n"
    L"(ответ пишется в файл с тем же именем и расширением .out).\n";

int run(int argc, char** argv, std::wstring& message) {
  if (argc != 2 || std::filesystem::path(argv[1]).extension() == ".out") {
    message = kUsage;
    return 1;
  }
  if (*argv[1] == '\0') {
    message = std::wstring(L"\n\nНе указано имя файла задачи.") + kUsage;
    return 1;
  }
  return dorv::optimer::run_optimer(argv[1], message);
}

}  // namespace

int main(int argc, char** argv) {
  std::wstring message;
  int code = 1;
  try {
    code = run(argc, argv, message);
  } catch (const std::bad_alloc&) {
    // A last resort: the run itself ends a lack of memory with its message.
    std::fputs("\n\n\nНедостаточно памяти для решения задачи!\n\n", stdout);
    return 8;
  }
  if (!message.empty()) {
    std::fputs(dorv::to_utf8(message).c_str(), stdout);
    std::fflush(stdout);
  }
  return code;
}
