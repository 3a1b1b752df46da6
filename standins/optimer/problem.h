// The network problem file that the solver reads: a header line, then one
// line per node in node-number order from the feed node 0: number, kind
// ("p" given head, "o" sprinkler, "v" junction), head, link count and the
// (neighbour, conductance) pairs. Conductance k means a flow of
// k*sign(dH)*sqrt(|dH|). Reading stops at the first blank line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dorv::optimer {

enum class NodeKind { Fixed, Sprinkler, Junction };

struct ProblemLink {
  int neighbour = 0;
  double conductance = 0.0;
};

struct ProblemNode {
  NodeKind kind = NodeKind::Junction;
  // Fixed node: its head (the feed's is only a start value). Sprinkler: the
  // head it must at least get. Junction: not used.
  double head = 0.0;
  int first_link = 0;  // its links in Problem::links, in the order of its line
  int link_count = 0;
};

// The header line (tolerances of the caller and a constant) is not needed:
// the solver always converges to its own, far tighter bound. The links of all
// nodes lie in one array, node after node, so that a network of any size is
// read into a few allocations.
struct Problem {
  std::vector<ProblemNode> nodes;  // nodes[0] is the feed
  std::vector<ProblemLink> links;

  std::span<const ProblemLink> links_of(int node) const {
    const ProblemNode& nd = nodes[static_cast<std::size_t>(node)];
    return {links.data() + nd.first_link, static_cast<std::size_t>(nd.link_count)};
  }
};

// A problem the solver refuses or cannot solve. node is the node the message
// is about (-1 when none); line is the file line (1-based, 0 when none).
class ProblemError : public std::runtime_error {
 public:
  ProblemError(int node, int line, const std::wstring& text);
  int node() const { return node_; }
  int line() const { return line_; }
  const std::wstring& text() const { return text_; }

 private:
  int node_, line_;
  std::wstring text_;
};

// The longest line a problem file may have. The writers' lines hold at most
// a few links, under a hundred characters each; a text that runs this far
// without a line end is no problem file (a file of zeros, a stray binary),
// and it is refused from its head, however long it is.
inline constexpr std::size_t kLongestProblemLine = std::size_t{1} << 16;

// Reads a problem text piece by piece, as a file is read, holding only the
// network read so far. Each piece starts where the last one's taken part
// ended.
class ProblemReader {
 public:
  // text_size: the whole text's size when known, for which room is made
  // once the first piece has been read as a problem's lines.
  explicit ProblemReader(std::uintmax_t text_size = 0) : text_size_(text_size) {}
  // Takes in the whole lines at the start of `text`, all of it when `last`
  // (the end of the whole text); returns the bytes taken. The rest, a line
  // still to be completed, comes again at the start of the next piece; a
  // line longer than kLongestProblemLine is refused. Throws ProblemError.
  std::size_t take(std::string_view text, bool last);
  // A blank line has ended the network: nothing after it is read.
  bool ended() const { return ended_; }
  // The problem, checked as parse_problem checks it. Throws ProblemError.
  Problem finish();

 private:
  Problem problem_;
  std::vector<int> line_of_;  // the file line of each node
  std::vector<std::string_view> fields_;
  std::uintmax_t text_size_;
  int line_number_ = 0;       // lines taken so far
  bool room_made_ = false;
  bool header_read_ = false;
  bool got_text_ = false;
  bool ended_ = false;
};

// Reads the file's text (bytes) and checks what a solvable problem needs:
// kinds, consecutive numbering from 0, neighbours that exist, positive finite
// conductances, every link listed on both ends with the same conductance, a
// feed of given head with links, every sprinkler's first link to its outlet
// (a node of given head). Throws ProblemError.
Problem parse_problem(std::string_view bytes);

// A well-formed network has no solution when a part of it hangs loose: every
// sprinkler must be reached from the feed through free nodes, every node
// from some node of given head. Throws ProblemError naming the first node
// that is not.
void check_connected(const Problem& problem);

}  // namespace dorv::optimer
