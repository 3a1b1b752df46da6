// The whole program on one problem file, as the command line runs it: the
// answer beside it is emptied first, then the problem is read, solved and
// the answer written.
#pragma once
#include <cstddef>
#include <filesystem>
#include <string>

namespace dorv::optimer {

// The largest problem file the solver takes in. A problem grows with its
// network, so no fixed size bounds it: the bound is the memory the program
// can hold. A solve holds the problem's text and what is parsed from it at
// once, at least twice the text, so a file larger than half that memory
// could never be solved; it is refused as too large ("файл слишком велик")
// before any memory is asked for it.
std::size_t largest_problem_bytes();

// Exit codes: 0 solved, 2 problem file missing or not readable (the message
// says which, and why), 5 invalid problem, 6 no solution, 7 answer file not
// writable. message gets what the program prints (empty when solved).
// largest_problem is the bound on the problem file's size.
int run_optimer(const std::filesystem::path& problem_path, std::wstring& message,
                std::size_t largest_problem = largest_problem_bytes());

}  // namespace dorv::optimer
