// A large network description for netexport, as the tests and the benchmark
// make it: a rectangle of nodes 3 m apart, each joined to its neighbours, the
// outlets along its columns: an outlet's node keeps its pipes up and down,
// as the network form takes at most three pipes beside a sprinkler.
#pragma once
#include <string>

namespace dorv::testing {

// rows x columns nodes, fed at node 1, outlets at the last `outlets` nodes
// (fewer than those of the rows but the first); node numbers begin with
// `number_head` (any digits).
inline std::string grid_description(int rows, int columns, int outlets, const std::string& number_head = "") {
  std::string text = "main 0.08 12 0.47\nstandard ГОСТ 10704-91\n";
  auto number = [&](int n) { return number_head + std::to_string(n); };
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      text += "node " + number(r * columns + c + 1) + " " + std::to_string(3 * c) + " " + std::to_string(3 * r) + " 4.5\n";
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const int n = r * columns + c + 1;
      const bool outlet_beside = n + 1 > rows * columns - outlets;
      if (c + 1 < columns && !outlet_beside) text += "pipe " + number(n) + " " + number(n + 1) + " 3 25\n";
      if (r + 1 < rows) text += "pipe " + number(n) + " " + number(n + columns) + " 3 25\n";
    }
  for (int n = rows * columns; n > rows * columns - outlets; --n) text += "outlet " + number(n) + " main\n";
  return text + "feed " + number(1) + "\n";
}

}  // namespace dorv::testing
