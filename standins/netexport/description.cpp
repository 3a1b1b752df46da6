/*
 * Reads a network description from a byte stream into a compact Description. read_description cuts
 * the bytes into lines inside one reused block and hands each to DescriptionReader::take. Head
 * values and nodes are stored at once, while pipes and outlets are kept as Text spans with their
 * line numbers, because they may name nodes described later. finish then resolves those names
 * through node_index_, checks pipes, outlets, feed and control unit against each other, and
 * returns the result. Every kept text is appended to the single Description::texts string, whose
 * total size keep bounds.
 */
#include "standins/netexport/description.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "standins/netexport/export.h"
#include "text/codepage.h"
#include "text/number.h"
#include "text/numtext.h"
#include "text/strings.h"

namespace dorv::netexport {

DescriptionError::DescriptionError(long long line, std::wstring text)
    : std::runtime_error("description error"), line_(line), text_(std::move(text)) {}

// A Text is a byte span of the UTF-8 texts string; it is turned back into a wide string on each
// call.
std::wstring Description::text(Text t) const { return from_utf8(std::string_view(texts).substr(t.at, t.size)); }

std::wstring plain_number(std::wstring_view text) {
  double v = 0;
  // scan_decimal returns how many characters it consumed, so a text it reads only in part, such as
  // "4.5m", is returned unchanged rather than cut to its number.
  if (text.empty() || scan_decimal(text, v, false) != text.size()) return std::wstring(text);
  return zero_before_point(num_text_trim(v));
}

namespace {

// Splits on blanks and tabs only; a run of them counts as one separator, and trailing blanks yield
// no empty word.
std::vector<std::wstring> words(std::wstring_view line) {
  std::vector<std::wstring> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == L' ' || line[i] == L'\t')) ++i;
    const std::size_t s = i;
    while (i < line.size() && line[i] != L' ' && line[i] != L'\t') ++i;
    // Without this test, blanks at the end of the line would add an empty last word.
    if (i > s) out.emplace_back(line.substr(s, i - s));
  }
  return out;
}

// The text after the keyword, blanks trimmed.
std::wstring rest_of(std::wstring_view line, std::wstring_view keyword) {
  // take passes a trimmed line whose first word is the keyword, so the first occurrence found is
  // the keyword itself and not a later repeat inside the text.
  const std::size_t at = line.find(keyword);
  std::wstring rest(line.substr(at + keyword.size()));
  for (wchar_t& c : rest)
    if (c == L'\t') c = L' ';
  return trim(rest);
}

// Refuses a field that is not a decimal number (no exponent), or whose
// value is beyond the range of a double: a number of hundreds of digits
// would reach the export's files as an infinity, which no reader takes.
void check_number(long long ln, const std::wstring& text, const std::wstring& not_a_number) {
  double v = 0;
  if (text.empty() || scan_decimal(text, v, false) != text.size()) throw DescriptionError(ln, not_a_number);
  if (!std::isfinite(v)) throw DescriptionError(ln, L"«" + text + L"» — слишком большое число");
}

void check_number(long long ln, const std::wstring& text) { check_number(ln, text, L"«" + text + L"» не число"); }

// A text of the head, which its own line of the network file holds: a
// section's marker in it would be taken for the section.
std::wstring head_text(long long ln, std::wstring text) {
  // The text is refused rather than altered, so the error names the line that holds the marker.
  if (text.find(kSectionMarker) != std::wstring::npos)
    throw DescriptionError(ln, L"«" + std::wstring(kSectionMarker) +
                                   L"» в тексте недопустимо: так в файле сети отмечены его разделы");
  return text;
}

// A node's key: the number it is, however written.
std::string node_key(std::wstring_view number) { return to_utf8(plain_number(number)); }

// Node numbers by their text (UTF-8), looked up by a text as it lies in
// Description::texts.
struct TextHash {
  using is_transparent = void;
  // is_transparent together with std::equal_to<> allows find to be called with a string_view key
  // without building a std::string.
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using NodeIndex = std::unordered_map<std::string, int, TextHash, std::equal_to<>>;

// The description line by line: the head values and nodes at once, the
// pipes and outlets, which may name nodes described after them, once every
// line is read.
class DescriptionReader {
 public:
  void take(long long ln, std::string_view bytes);
  Description finish();

 private:
  struct PipeLine {
    long long line;
    Text a, b, length, diameter;
  };
  struct OutletLine {
    long long line;
    Text node, kind;
  };

  Text keep(long long ln, const std::wstring& text);
  std::string_view bytes_of(Text t) const { return std::string_view(d_.texts).substr(t.at, t.size); }
  int node_of(long long ln, Text number) const;
  int node_of(long long ln, const std::wstring& number) const;
  // Refuses the line that passes a bound on what a description holds.
  static void check_bound(long long ln, std::size_t held, std::size_t most, const wchar_t* what);

  // Filled line by line and moved out by finish; its texts string holds every Text the reader
  // keeps.
  Description d_;
  // Maps node_key (the number in plain form) to the node's index in d_.nodes, so "050" and "50"
  // name the same node; emptied by finish.
  NodeIndex node_index_;
  // Each entry keeps its source line so that errors found later in finish still report it.
  std::vector<PipeLine> pipes_;
  std::vector<OutletLine> outlets_;
  // A later feed line overwrites an earlier one; control_ behaves the same way.
  std::optional<std::pair<long long, std::wstring>> feed_;
  std::optional<std::pair<long long, std::vector<std::wstring>>> control_;
};

void DescriptionReader::check_bound(long long ln, std::size_t held, std::size_t most, const wchar_t* what) {
  // The test runs before the new item is added: with kMostNodes at 99,999 nodes already held, the
  // next node line throws, so the count never goes past the bound.
  if (held >= most)
    throw DescriptionError(ln, L"больше " + std::to_wstring(most) + L" " + what +
                                   L": столько форма сети не импортирует");
}

Text DescriptionReader::keep(long long ln, const std::wstring& text) {
  const std::string bytes = to_utf8(text);
  // Checked before appending, so texts stays within kMostTextBytes (16 MiB); this also keeps every
  // offset and size within uint32.
  if (d_.texts.size() + bytes.size() > kMostTextBytes)
    throw DescriptionError(ln, L"номера узлов, данные труб и оросителей вместе длиннее " + std::to_wstring(kMostTextBytes) +
                                   L" байт");
  const Text t{static_cast<std::uint32_t>(d_.texts.size()), static_cast<std::uint32_t>(bytes.size())};
  d_.texts += bytes;
  return t;
}

int DescriptionReader::node_of(long long ln, Text number) const {
  const auto it = node_index_.find(node_key(d_.text(number)));
  if (it == node_index_.end()) throw DescriptionError(ln, L"узел " + d_.text(number) + L" не описан");
  return it->second;
}

int DescriptionReader::node_of(long long ln, const std::wstring& number) const {
  const auto it = node_index_.find(node_key(number));
  if (it == node_index_.end()) throw DescriptionError(ln, L"узел " + number + L" не описан");
  return it->second;
}

void DescriptionReader::take(long long ln, std::string_view bytes) {
  const std::wstring line = trim(from_utf8(bytes));
  if (line.empty() || line[0] == L'#') return;
  const auto w = words(line);
  const std::wstring& key = w[0];
  // Requires exactly count words after the keyword, each a complete decimal number.
  auto numbers = [&](std::size_t count, std::wstring_view what) {
    if (w.size() != count + 1) throw DescriptionError(ln, L"после «" + key + L"» нужно: " + std::wstring(what));
    for (std::size_t k = 1; k < w.size(); ++k) check_number(ln, w[k]);
  };
  Description& d = d_;
  if (key == L"contract") {
    // Head texts keep everything after the keyword, including inner blanks; tabs become blanks.
    d.contract = head_text(ln, rest_of(line, key));
  } else if (key == L"object") {
    d.object = head_text(ln, rest_of(line, key));
  } else if (key == L"standard") {
    d.standard = head_text(ln, rest_of(line, key));
  } else if (key == L"standard2") {
    d.second_standard = head_text(ln, rest_of(line, key));
  } else if (key == L"valve") {
    d.valve = head_text(ln, rest_of(line, key));
  } else if (key == L"inlet-head") {
    numbers(1, L"напор на входе, м");
    d.inlet_head = w[1];
  } else if (key == L"main" || key == L"rack") {
    numbers(3, L"интенсивность, площадь, К-фактор");
    // std::tie yields references, so the three assignments below write into either the main fields
    // or the rack fields.
    auto [i1, s1, k1] = key == L"main" ? std::tie(d.main_intensity, d.main_area, d.main_k)
                                        : std::tie(d.rack_intensity, d.rack_area, d.rack_k);
    i1 = w[1];
    s1 = w[2];
    k1 = w[3];
  } else if (key == L"deluge" || key == L"cock") {
    numbers(2, L"расход, свободный напор");
    (key == L"deluge" ? d.deluge_flow : d.cock_flow) = w[1];
    (key == L"deluge" ? d.deluge_head : d.cock_head) = w[2];
  } else if (key == L"node") {
    if (w.size() != 5) throw DescriptionError(ln, L"после «node» нужно: номер, x, y, отметка");
    for (std::size_t k = 1; k < 5; ++k) check_number(ln, w[k]);
    // The duplicate check uses the normalised key, so a node written as "7.0" after "7" is refused
    // as a repeat.
    std::string number = node_key(w[1]);
    if (node_index_.count(number)) throw DescriptionError(ln, L"узел " + w[1] + L" описан дважды");
    check_bound(ln, d.nodes.size(), kMostNodes, L"узлов");
    const Text kept = keep(ln, w[1]);
    // The index equals the size before push_back, so it points at the node added on the next line.
    node_index_.emplace(std::move(number), static_cast<int>(d.nodes.size()));
    d.nodes.push_back({kept, num_value(w[2]), num_value(w[3]), num_value(w[4])});
  } else if (key == L"pipe") {
    if (w.size() != 5) throw DescriptionError(ln, L"после «pipe» нужно: узел, узел, длина, диаметр");
    check_bound(ln, pipes_.size(), kMostPipes, L"труб");
    // Only the count is checked here; node names and numbers wait for finish, since the nodes may
    // still be undescribed.
    pipes_.push_back({ln, keep(ln, w[1]), keep(ln, w[2]), keep(ln, w[3]), keep(ln, w[4])});
  } else if (key == L"outlet") {
    if (w.size() != 3) throw DescriptionError(ln, L"после «outlet» нужно: узел, вид (main, rack, deluge, cock)");
    check_bound(ln, outlets_.size(), kMostOutlets, L"оросителей");
    outlets_.push_back({ln, keep(ln, w[1]), keep(ln, w[2])});
  } else if (key == L"feed") {
    if (w.size() != 2) throw DescriptionError(ln, L"после «feed» нужен номер узла");
    // The feed is kept as a wide string outside texts and resolved in finish.
    feed_ = {ln, w[1]};
  } else if (key == L"control") {
    if (w.size() != 3) throw DescriptionError(ln, L"после «control» нужны два узла участка");
    control_ = {ln, w};
  } else {
    throw DescriptionError(ln, L"неизвестное слово «" + key + L"»");
  }
}

Description DescriptionReader::finish() {
  Description& d = d_;
  // Counts pipes per node; uint8_t is wide enough because finish throws as soon as a count reaches
  // 5.
  std::vector<std::uint8_t> pipes_at(d.nodes.size(), 0);
  {
    // A pair of nodes, the lower index first, for the check that no two
    // pipes join the same nodes.
    std::unordered_set<std::uint64_t> joined;
    joined.reserve(pipes_.size());
    d.pipes.reserve(pipes_.size());
    for (const PipeLine& line : pipes_) {
      const long long ln = line.line;
      const Pipe p{node_of(ln, line.a), node_of(ln, line.b), line.length, line.diameter};
      if (p.a == p.b) throw DescriptionError(ln, L"труба соединяет узел " + d.text(line.a) + L" с самим собой");
      const std::wstring length_text = d.text(p.length);
      const std::wstring not_positive = L"длина «" + length_text + L"» должна быть положительным числом";
      check_number(ln, length_text, not_positive);
      const double length = num_value(length_text);
      if (length <= 0) throw DescriptionError(ln, not_positive);
      // The network file holds a length to eight decimals: a shorter pipe
      // would be written as one of no length at all.
      if (!(network_file_value(length) > 0))
        throw DescriptionError(ln, L"длина «" + length_text + L"»: меньше 0.00000001 м, в файле сети было бы 0");
      const std::wstring diameter = d.text(p.diameter);
      std::wstring dn = diameter;
      // A trailing "*" marks a second-standard pipe; it is removed only for the number check, and
      // the stored text keeps it.
      if (!dn.empty() && dn.back() == L'*') dn.pop_back();
      check_number(ln, dn, L"диаметр «" + diameter + L"» не число");
      const auto [low, high] = std::minmax(p.a, p.b);
      // Packs the lower index into the high 32 bits and the higher into the low 32 bits, so a-b
      // and b-a give the same key; for example nodes 3 and 7 give 3<<32|7 either way.
      if (!joined.insert(static_cast<std::uint64_t>(low) << 32 | static_cast<std::uint32_t>(high)).second)
        throw DescriptionError(ln, L"узлы " + d.text(line.a) + L" и " + d.text(line.b) + L" уже соединены трубой");
      for (const auto& [node, number] : {std::pair{p.a, line.a}, std::pair{p.b, line.b}})
        if (++pipes_at[node] > kMostPipesAtANode)
          throw DescriptionError(ln, L"к узлу " + d.text(number) + L" подходит более 4-х труб, что недопустимо");
      d.pipes.push_back(p);
    }
  }
  // Frees the pending pipe lines once they are resolved; outlets_ and node_index_ are released the
  // same way below.
  pipes_ = {};
  std::vector<char> has_outlet(d.nodes.size(), 0);
  d.outlets.reserve(outlets_.size());
  for (const OutletLine& line : outlets_) {
    // Kinds are compared as UTF-8 bytes straight from texts, with no conversion to wide text.
    static const std::pair<std::string_view, OutletKind> kinds[] = {
        {"main", OutletKind::Main}, {"rack", OutletKind::Rack}, {"deluge", OutletKind::Deluge},
        {"cock", OutletKind::FireCock}};
    const auto k = std::find_if(std::begin(kinds), std::end(kinds),
                                [&](const auto& kind) { return kind.first == bytes_of(line.kind); });
    if (k == std::end(kinds))
      throw DescriptionError(line.line, L"вид оросителя «" + d.text(line.kind) + L"»: main, rack, deluge или cock");
    const int node = node_of(line.line, line.node);
    if (has_outlet[node]) throw DescriptionError(line.line, L"в узле " + d.text(line.node) + L" уже есть ороситель");
    // Its sprinkler is one more link of the node.
    if (pipes_at[node] >= kMostPipesAtANode)
      throw DescriptionError(line.line, L"к узлу " + d.text(line.node) +
                                            L" подходят 4 трубы: с оросителем к нему подходило бы более 4-х связей, что "
                                            L"недопустимо");
    has_outlet[node] = 1;
    d.outlets.push_back({node, k->second});
  }
  outlets_ = {};
  if (!feed_) throw DescriptionError(0, L"не указан узел питания (feed)");
  d.feed = node_of(feed_->first, feed_->second);
  // Checked after every outlet is known, whatever order the feed and outlet lines came in.
  if (has_outlet[d.feed]) throw DescriptionError(feed_->first, L"узел питания не может быть оросителем");
  if (d.outlets.empty()) throw DescriptionError(0, L"в сети нет ни одного оросителя (outlet)");
  if (control_) {
    const int a = node_of(control_->first, control_->second[1]);
    const int b = node_of(control_->first, control_->second[2]);
    bool found = false;
    // The control section may be written in either direction of its pipe.
    for (const Pipe& p : d.pipes) found = found || (p.a == a && p.b == b) || (p.a == b && p.b == a);
    if (!found) throw DescriptionError(control_->first, L"узлы узла управления не соединены трубой");
    d.control_unit = {a, b};
  }
  node_index_ = {};
  return std::move(d_);
}

// The blocks a description is read in: many lines each, and more than the
// longest line and its end.
constexpr std::size_t kReadBlock = std::size_t{1} << 20;
static_assert(kReadBlock > kLongestLineBytes + 2);

void refuse_long_line(long long ln) {
  throw DescriptionError(ln, L"строка длиннее " + std::to_wstring(kLongestLineBytes) + L" байт");
}

}  // namespace

Description read_description(const ByteSource& source) {
  DescriptionReader reader;
  // The buffer is not initialised; only the first held bytes are ever read.
  const auto block = std::make_unique_for_overwrite<char[]>(kReadBlock);
  // Counts the bytes in block; everything before start has already been taken as lines.
  std::size_t held = 0;  // the start of a line still to be completed
  long long ln = 0;
  for (;;) {
    const std::size_t n = source(block.get() + held, kReadBlock - held);
    const bool last = n == 0;
    held += n;
    std::size_t start = 0;
    for (std::size_t i = 0; i < held; ++i) {
      const char c = block[i];
      if (c != '\r' && c != '\n') continue;
      // A CR at the end of what is read so far may be the first half of a
      // CR LF.
      if (c == '\r' && i + 1 == held && !last) break;
      // i - start is the length of the line without its end, checked before the line is parsed.
      if (i - start > kLongestLineBytes) refuse_long_line(ln + 1);
      reader.take(++ln, std::string_view(block.get() + start, i - start));
      // Skips the LF of a CR LF so it does not produce an empty line.
      if (c == '\r' && i + 1 < held && block[i + 1] == '\n') ++i;
      start = i + 1;
    }
    // The source returned 0, so any bytes after the last line end form a final line.
    if (last) {
      if (held - start > kLongestLineBytes) refuse_long_line(ln + 1);
      if (start < held) reader.take(++ln, std::string_view(block.get() + start, held - start));
      break;
    }
    // Past the longest line, and a CR that may begin its line end.
    if (held - start > kLongestLineBytes + 1) refuse_long_line(ln + 1);
    // Moves the unfinished line to the front of the block. The static_assert guarantees that room
    // stays for the source, so a read of 0 always means the end of input.
    std::copy(block.get() + start, block.get() + held, block.get());
    held -= start;
  }
  return reader.finish();
}

Description parse_description(std::string_view bytes) {
  // Each call takes bytes from the front of the captured view; once it is empty the call returns
  // 0, which ends the read.
  return read_description([&](char* into, std::size_t room) {
    const std::size_t n = std::min(room, bytes.size());
    std::copy_n(bytes.data(), n, into);
    bytes.remove_prefix(n);
    return n;
  });
}

}  // namespace dorv::netexport
