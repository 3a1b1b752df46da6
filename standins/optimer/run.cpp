#include "standins/optimer/run.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <optional>

#include "standins/optimer/answer.h"
#include "standins/optimer/network_solver.h"
#include "text/codepage.h"
#include "storage/line_file.h"

namespace dorv::optimer {

namespace {

// The blocks the problem file is read in: a few hundred lines each, far more
// than the longest line.
constexpr std::size_t kReadBlock = std::size_t{1} << 20;
static_assert(kReadBlock > kLongestProblemLine);

// A name that stands for a file of its own: not a folder's ("/", "dir/",
// "." or ".."), whose answer name would be a name of no meaning ("..out").
bool names_a_file(const std::filesystem::path& path) {
  const std::filesystem::path name = path.filename();
  return !name.empty() && name != "." && name != "..";
}

}  // namespace

std::size_t largest_problem_bytes() { return memory_a_program_can_hold() / 2; }

Problem read_problem(InputFile& file, std::size_t largest) {
  if (file.size() > largest) file.refuse(EFBIG);
  ProblemReader reader(file.size());
  const auto block = std::make_unique_for_overwrite<char[]>(kReadBlock);
  std::size_t held = 0;  // the start of a line still to be completed
  for (std::uintmax_t total = 0;;) {
    const std::size_t n = file.read(block.get() + held, kReadBlock - held);
    total += n;
    if (total > largest) file.refuse(EFBIG);  // a file that told no size, or grew
    held += n;
    const std::size_t taken = reader.take({block.get(), held}, n == 0);
    if (n == 0 || reader.ended()) break;
    std::copy(block.get() + taken, block.get() + held, block.get());
    held -= taken;
  }
  return reader.finish();
}

int run_optimer(const std::filesystem::path& problem_path, std::wstring& message, std::size_t largest_problem) {
  std::filesystem::path answer_path = problem_path;
  answer_path.replace_extension(".out");
  const std::wstring name = from_utf8(problem_path.string());
  const std::wstring answer_name = from_utf8(answer_path.string());
  auto say = [&](const std::wstring& text, int code) {
    message = text;
    return code;
  };
  message.clear();
  // The problem file first: nothing is made before it is there and a file.
  std::optional<InputFile> file;
  try {
    file.emplace(problem_path);
  } catch (const FileError& e) {
    // An answer of an earlier run must not pass for this one's.
    if (names_a_file(problem_path) && std::filesystem::is_regular_file(answer_path)) {
      try {
        write_bytes(answer_path, "");
      } catch (const FileError&) {
      }
    }
    if (e.step() == FileError::Step::Find) return say(L"\n\n\nНе найден файл  " + name + L" !\n\n", 2);
    return say(L"\n\n\n" + e.message() + L"\n\n", 2);
  }
  try {
    write_bytes(answer_path, "");
  } catch (const FileError&) {
    return say(L"\n\n\nНе удается создать файл ответа  " + answer_name + L" !\n\n", 7);
  }
  try {
    Problem problem;
    try {
      // Read as it comes: the text is never held, only the network.
      problem = read_problem(*file, largest_problem);
      file.reset();
    } catch (const FileError& e) {
      return say(L"\n\n\n" + e.message() + L"\n\n", 2);
    } catch (const ProblemError& e) {
      return say(L"\n\n\nОшибка в файле задачи  " + name +
                     (e.line() > 0 ? L" (строка " + std::to_wstring(e.line()) + L")" : std::wstring()) + L":\n" +
                     e.text() + L"\n\n",
                 5);
    }
    Solution solution;
    try {
      solution = solve_problem(problem);
    } catch (const ProblemError& e) {
      return say(L"\n\n\nЗадача  " + name + L"  не решена:\n" + e.text() + L"\n\n", 6);
    }
    try {
      replace_bytes_in_parts(answer_path, [&](const ByteSink& put) { write_answer(problem, solution, put); });
    } catch (const FileError&) {
      return say(L"\n\n\nНе удается записать файл ответа  " + answer_name + L" !\n\n", 7);
    }
  } catch (const std::bad_alloc&) {
    // What the run held is given back on the way here; the answer stays
    // empty.
    return say(L"\n\n\nНедостаточно памяти для решения задачи  " + name + L" !\n\n", 8);
  }
  return 0;
}

}  // namespace dorv::optimer
