// The plain-text description of a network that netexport turns into an
// export of the graphics application: the head values, the nodes with their
// drawing coordinates and elevations, the pipe sections, the outlets and the
// feed. The format is described in the README.
//
// A description is read as it comes, a line at a time, and only the network
// is held, in compact form: the texts kept as they stand in the description
// (node numbers, pipe lengths and diameters, and the names that pipes and
// outlets give until every node is known) lie one after another in one
// string. What a description may hold is bounded by
// what the network form imports, so that a description far larger than any
// drawn network is refused at the line that passes a bound, before it has
// cost more than a network of the largest size.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dorv::netexport {

// A line of a description, its end not counted. Every line of a
// description is a few words; this leaves room for texts and numbers of
// any sensible length, and a file that runs on without a line end (a file
// of zeros, a stray binary) is refused at its first such line.
inline constexpr std::size_t kLongestLineBytes = std::size_t{1} << 16;
// The export's lists name a node by its row number, which keeps to five
// digits; the export of a network this large is about 15 MB, well within
// the 64 MiB the network form reads.
inline constexpr std::size_t kMostNodes = 99'999;
// The form takes at most four links at a node of the solver's network: four
// pipes at a node, three at an outlet's, whose sprinkler is a link too.
inline constexpr std::size_t kMostPipesAtANode = 4;
inline constexpr std::size_t kMostPipes = kMostPipesAtANode * kMostNodes / 2;
// The export's list of outlets is one line of the network file, which the
// form takes up to 65,536 characters long: this many row numbers of five
// digits and their blanks fit it.
inline constexpr std::size_t kMostOutlets = 10'000;
// The markers of the network file's sections begin so: no other line of the
// file may hold this.
inline constexpr std::wstring_view kSectionMarker = L"#####";
// The texts held as written for the nodes, pipes and outlets (node numbers;
// the pipes' nodes, lengths and diameters; the outlets' nodes and kinds):
// many times what a network of the largest size holds with numbers written
// plainly.
inline constexpr std::size_t kMostTextBytes = std::size_t{16} << 20;

enum class OutletKind { Main, Rack, Deluge, FireCock };

// A text of the description: its place in Description::texts (UTF-8).
struct Text {
  std::uint32_t at = 0, size = 0;
};

struct Node {
  Text number;            // the drawn node number as written (a node is its number, however written)
  double x = 0, y = 0;    // drawing units, y growing downwards
  double elevation = 0;   // m
};

struct Pipe {
  int a = 0, b = 0;       // node indexes into Description::nodes
  Text length;            // m, as written
  Text diameter;          // nominal diameter; with "*" after it a pipe of the second standard
};

struct Outlet {
  int node = 0;
  OutletKind kind = OutletKind::Main;
};

struct Description {
  std::wstring contract, object;
  // Head values as written (empty: not given).
  std::wstring main_intensity, main_area, main_k;
  std::wstring rack_intensity, rack_area, rack_k;
  std::wstring deluge_flow, deluge_head;
  std::wstring cock_flow, cock_head;
  std::wstring standard, second_standard, valve, inlet_head;
  std::string texts;  // the Text of nodes and pipes, one after another
  std::vector<Node> nodes;
  std::vector<Pipe> pipes;
  std::vector<Outlet> outlets;
  int feed = -1;
  std::optional<std::pair<int, int>> control_unit;  // the section that holds the control unit

  std::wstring text(Text t) const;
};

// A number of the description as the export's files write it: the number
// its text stands for (a text that is none, unchanged), in its shortest
// decimal form with a "0" before the point of a magnitude below 1, so that
// "050" is 50 and "4.50" is 4.5, and a plainly written number stays as it is.
std::wstring plain_number(std::wstring_view text);

// A mistake in the description, with the line it was found on (0: the
// description as a whole).
class DescriptionError : public std::runtime_error {
 public:
  DescriptionError(long long line, std::wstring text);
  long long line() const { return line_; }
  const std::wstring& text() const { return text_; }

 private:
  long long line_;
  std::wstring text_;
};

// Where a description's bytes come from: up to `room` further bytes into
// `into`, 0 at its end.
using ByteSource = std::function<std::size_t(char* into, std::size_t room)>;

// Reads a description as it comes (UTF-8; lines end with LF, CR LF or CR
// alone; the last line needs no end). Throws DescriptionError, and what the
// source throws.
Description read_description(const ByteSource& source);

// The same for a description at hand.
Description parse_description(std::string_view bytes);

}  // namespace dorv::netexport
