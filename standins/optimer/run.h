// The whole program on one problem file, as the command line runs it: once
// the problem file is open, the answer beside it is emptied, then the
// problem is read, solved and the answer written.
#pragma once
#include <cstddef>
#include <filesystem>
#include <string>

#include "standins/optimer/problem.h"
#include "storage/bounded_read.h"

namespace dorv::optimer {

// The largest problem file the solver takes in. A problem grows with its
// network, so no fixed size bounds it: the bound is the memory the program
// can hold. The network read from a text takes about as much memory as the
// text, and its solve several times that, so a file larger than half that
// memory could never be solved; it is refused as too large ("файл слишком
// велик") before it is read.
std::size_t largest_problem_bytes();

// The problem in an open problem file, read a block at a time: only the
// network is held, never the text. Reading ends at the blank line that ends
// the network, and a file that is no problem file is refused from its head.
// Throws FileError (EFBIG past `largest`, or a failed read) and ProblemError.
Problem read_problem(InputFile& file, std::size_t largest);

// Exit codes: 0 solved, 2 problem file missing or not readable (the message
// says which, and why), 5 invalid problem, 6 no solution, 7 answer file not
// writable, 8 not enough memory. message gets what the program prints
// (empty when solved). The problem file is opened before anything is
// written: a name that is no file's leaves no answer, and one that is
// refused leaves an answer of an earlier run empty. largest_problem is the
// bound on the problem file's size.
int run_optimer(const std::filesystem::path& problem_path, std::wstring& message,
                std::size_t largest_problem = largest_problem_bytes());

}  // namespace dorv::optimer
