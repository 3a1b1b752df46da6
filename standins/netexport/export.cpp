#include "standins/netexport/export.h"

#include <algorithm>
#include <cmath>

#include "tables/k_factor.h"
#include "text/numtext.h"
#include "text/strings.h"

namespace dorv::netexport {

double network_file_value(double x) { return round_half_even(x, kNetworkFileDecimals); }

namespace {

std::wstring num(double x) { return num_text_trim(network_file_value(x)); }

// What the network file can hold: a value computed from numbers near the
// range of a double may have left it, and a positive conductance below the
// file's eight decimals would be written as none. what names the value.
void check_writable(double x, const std::wstring& what) {
  if (!std::isfinite(x)) throw DescriptionError(0, what + L": слишком большое число для файла сети");
}
void check_writable_positive(double x, const std::wstring& what) {
  check_writable(x, what);
  if (!(network_file_value(x) > 0)) throw DescriptionError(0, what + L": меньше 0.00000001, в файле сети было бы 0");
}

std::wstring kind_name(OutletKind k) {
  switch (k) {
    case OutletKind::Main: return L"main";
    case OutletKind::Rack: return L"rack";
    case OutletKind::Deluge: return L"deluge";
    case OutletKind::FireCock: return L"cock";
  }
  return L"";
}

// K-factor and required free head of each kind from the head values.
OutletData outlet_data(const Description& d, OutletKind kind) {
  OutletData o;
  auto sprinkler = [&](const std::wstring& i, const std::wstring& s, const std::wstring& k) {
    if (i.empty() || num_value(k) <= 0)
      throw DescriptionError(0, L"для оросителей вида " + kind_name(kind) + L" не заданы интенсивность, площадь и К-фактор");
    o.k = tables::sprinkler_k_factor(num_value(k), tables::KRounding::None);
    const double h = num_value(i) * num_value(s) / o.k;
    o.free_head = round_half_even(h * h, 2);
  };
  auto fixed_flow = [&](const std::wstring& q, const std::wstring& h) {
    if (num_value(q) <= 0 || num_value(h) <= 0)
      throw DescriptionError(0, L"для оросителей вида " + kind_name(kind) + L" не заданы расход и свободный напор");
    o.k = num_value(q) / std::sqrt(num_value(h));
    o.free_head = num_value(h);
  };
  switch (kind) {
    case OutletKind::Main: sprinkler(d.main_intensity, d.main_area, d.main_k); break;
    case OutletKind::Rack: sprinkler(d.rack_intensity, d.rack_area, d.rack_k); break;
    case OutletKind::Deluge: fixed_flow(d.deluge_flow, d.deluge_head); break;
    case OutletKind::FireCock: fixed_flow(d.cock_flow, d.cock_head); break;
  }
  check_writable_positive(o.k, L"проводимость выхода оросителей вида " + kind_name(kind));
  check_writable(o.free_head, L"свободный напор оросителей вида " + kind_name(kind));
  return o;
}

const OutletData& data_of(const ExportPlan& plan, OutletKind kind) {
  return *plan.outlet_data[static_cast<std::size_t>(kind)];
}

// Symbol codes of the scheme file for an operating outlet of each kind.
int symbol_code(OutletKind k) {
  switch (k) {
    case OutletKind::Main: return 3;
    case OutletKind::Rack: return 12;
    case OutletKind::Deluge: return 7;
    case OutletKind::FireCock: return 9;
  }
  return 3;
}

std::wstring quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

// The numbers of the description as the files write them.
std::wstring node_number(const Description& d, const Node& node) { return plain_number(d.text(node.number)); }
std::wstring length_text(const Description& d, const Pipe& pipe) { return plain_number(d.text(pipe.length)); }
// With "*" after that of a pipe of the second standard.
std::wstring diameter_text(const Description& d, const Pipe& pipe) {
  std::wstring text = d.text(pipe.diameter);
  const bool second = ends_with(text, L"*");
  if (second) text.pop_back();
  return plain_number(text) + (second ? L"*" : L"");
}

std::wstring pipe_name(const Description& d, const Pipe& pipe) {
  return d.text(d.nodes[pipe.a].number) + L"-" + d.text(d.nodes[pipe.b].number);
}

// The pipes at node v, and the node at a pipe's other end.
struct PipesAt {
  const int *begin_, *end_;
  const int* begin() const { return begin_; }
  const int* end() const { return end_; }
  std::size_t size() const { return static_cast<std::size_t>(end_ - begin_); }
};
PipesAt pipes_at(const ExportPlan& plan, int v) {
  return {plan.pipes_at.data() + plan.pipe_start[v], plan.pipes_at.data() + plan.pipe_start[v + 1]};
}
int other_end(const Pipe& pipe, int v) { return pipe.a == v ? pipe.b : pipe.a; }

// The head the network section gives a node: the feed's is where the solver
// starts its search, an outlet's the one it needs, a junction's its
// elevation and the highest need of any outlet.
double node_head(const Description& d, const ExportPlan& plan, int v) {
  if (v == d.feed) return plan.feed_head;
  const double z = d.nodes[v].elevation;
  if (plan.outlet_at[v] >= 0) return z + data_of(plan, d.outlets[plan.outlet_at[v]].kind).free_head;
  return z + plan.highest_free_head;
}

}  // namespace

double pipe_conductance(double kt, double length) { return std::sqrt(kt / (1.2 * length)); }

ExportPlan plan_export(const Description& d, const tables::PipeTable& main, const tables::PipeTable& second) {
  const int n_nodes = static_cast<int>(d.nodes.size());
  const int m = static_cast<int>(d.outlets.size());
  ExportPlan plan;

  // Pipes of each node in the order of the description.
  plan.pipe_start.assign(n_nodes + 1, 0);
  for (const Pipe& p : d.pipes) ++plan.pipe_start[p.a + 1], ++plan.pipe_start[p.b + 1];
  for (int v = 0; v < n_nodes; ++v) plan.pipe_start[v + 1] += plan.pipe_start[v];
  {
    plan.pipes_at.resize(2 * d.pipes.size());
    std::vector<int> filled(plan.pipe_start.begin(), plan.pipe_start.end() - 1);
    for (std::size_t p = 0; p < d.pipes.size(); ++p) {
      plan.pipes_at[filled[d.pipes[p].a]++] = static_cast<int>(p);
      plan.pipes_at[filled[d.pipes[p].b]++] = static_cast<int>(p);
    }
  }
  // Every node must reach the feed.
  {
    std::vector<char> reached(n_nodes, 0);
    std::vector<int> stack = {d.feed};
    reached[d.feed] = 1;
    while (!stack.empty()) {
      const int v = stack.back();
      stack.pop_back();
      for (int p : pipes_at(plan, v)) {
        const int w = other_end(d.pipes[p], v);
        if (!reached[w]) reached[w] = 1, stack.push_back(w);
      }
    }
    for (int v = 0; v < n_nodes; ++v)
      if (!reached[v]) throw DescriptionError(0, L"узел " + d.text(d.nodes[v].number) + L" не связан трубами с узлом питания");
  }

  // Network numbers: the feed 0, the outlets' fixed-head nodes 1..M, the
  // sprinkler nodes M+1..2M (the outlet's number plus M), the junctions after.
  plan.network_number.assign(n_nodes, -1);
  plan.outlet_at.assign(n_nodes, -1);
  plan.network_number[d.feed] = 0;
  for (int j = 0; j < m; ++j) {
    plan.network_number[d.outlets[j].node] = m + 1 + j;
    plan.outlet_at[d.outlets[j].node] = j;
  }
  int next = 2 * m + 1;
  for (int v = 0; v < n_nodes; ++v)
    if (plan.network_number[v] < 0) plan.network_number[v] = next++;

  for (const Outlet& o : d.outlets) {
    auto& data = plan.outlet_data[static_cast<std::size_t>(o.kind)];
    if (!data) data = outlet_data(d, o.kind);
    plan.highest_free_head = std::max(plan.highest_free_head, data->free_head);
  }

  plan.conductance.resize(d.pipes.size());
  for (std::size_t p = 0; p < d.pipes.size(); ++p) {
    const Pipe& pipe = d.pipes[p];
    const std::wstring diameter = d.text(pipe.diameter);
    const bool second_standard = ends_with(diameter, L"*");
    const tables::PipeTable& table = second_standard ? second : main;
    const double dn = num_value(diameter);
    const int row = table.row_of(dn);
    if (row == 0)
      throw DescriptionError(0, L"диаметра " + num_text_trim(dn) + L" нет в сортаменте «" +
                                    (second_standard ? d.second_standard : d.standard) + L"»");
    const std::wstring length = d.text(pipe.length);
    plan.conductance[p] = pipe_conductance(table.rows[row - 1].kt, num_value(length));
    check_writable_positive(plan.conductance[p], L"проводимость трубы " + pipe_name(d, pipe) + L" длиной " + length + L" м");
  }

  // The feed's head is only where the solver starts its search: above the
  // highest head that an outlet needs.
  for (const Outlet& o : d.outlets) {
    const double start = d.nodes[o.node].elevation + data_of(plan, o.kind).free_head + 10;
    check_writable(start, L"напор в узле " + d.text(d.nodes[o.node].number));
    plan.feed_head = std::max(plan.feed_head, start);
  }
  for (int v = 0; v < n_nodes; ++v)
    check_writable(node_head(d, plan, v), L"напор в узле " + d.text(d.nodes[v].number));
  return plan;
}

void write_network_file(const Description& d, const ExportPlan& plan, const LineSink& put) {
  const int n_nodes = static_cast<int>(d.nodes.size());
  const int m = static_cast<int>(d.outlets.size());
  const auto& net = plan.network_number;

  put(L"#####");
  put(L"5.4.0");
  put(L"netexport");
  std::wstring pipe_line = d.standard;
  if (!d.inlet_head.empty()) pipe_line += L"," + plain_number(d.inlet_head);
  // The head lines: texts, and numbers (empty where not given).
  const std::pair<const std::wstring*, bool> head[] = {
      {&d.contract, false},       {&d.object, false},      {&d.main_intensity, true},  {&d.main_area, true},
      {&d.main_k, true},          {&pipe_line, false},     {&d.valve, false},          {&d.second_standard, false},
      {&d.deluge_flow, true},     {&d.deluge_head, true},  {&d.cock_flow, true},       {&d.cock_head, true},
      {&d.rack_intensity, true},  {&d.rack_area, true},    {&d.rack_k, true}};
  for (const auto& [text, number] : head) put(number ? plain_number(*text) : *text);
  put(L"#####1");
  put(L"0.0001 0.0005 200000");

  // Network section: one line per network node in number order.
  auto node_line = [&](int v) {
    std::wstring links;
    int count = 0;
    std::wstring kind = L"v";
    if (plan.outlet_at[v] >= 0) {
      kind = L"o";
      links += L" " + std::to_wstring(plan.outlet_at[v] + 1) + L" " + num(data_of(plan, d.outlets[plan.outlet_at[v]].kind).k);
      ++count;
    }
    if (v == d.feed) kind = L"p";
    for (int p : pipes_at(plan, v)) {
      links += L" " + std::to_wstring(net[other_end(d.pipes[p], v)]) + L" " + num(plan.conductance[p]);
      ++count;
    }
    put(std::to_wstring(net[v]) + L" " + kind + L" " + num(node_head(d, plan, v)) + L" " + std::to_wstring(count) + links);
  };
  node_line(d.feed);
  for (int j = 0; j < m; ++j) {
    const int v = d.outlets[j].node;
    put(std::to_wstring(j + 1) + L" p " + num(d.nodes[v].elevation) + L" 1 " + std::to_wstring(net[v]) + L" " +
        num(data_of(plan, d.outlets[j].kind).k));
  }
  for (const Outlet& o : d.outlets) node_line(o.node);
  // Junctions are numbered in the order of the nodes.
  for (int v = 0; v < n_nodes; ++v)
    if (net[v] > 2 * m) node_line(v);
  put(L"#####2");

  // Node lists by row number (the position of the node's line below "#####3").
  auto row = [](int v) { return std::to_wstring(v + 1); };
  std::wstring all = std::to_wstring(m);
  for (const Outlet& o : d.outlets) all += L" " + row(o.node);
  put(all);
  for (OutletKind k : {OutletKind::Deluge, OutletKind::FireCock, OutletKind::Rack}) {
    std::wstring rows;
    int c = 0;
    for (const Outlet& o : d.outlets)
      if (o.kind == k) rows += L" " + row(o.node), ++c;
    put(std::to_wstring(c) + rows);
  }
  put(L"#####3");
  for (int v = 0; v < n_nodes; ++v) {
    const Node& node = d.nodes[v];
    const PipesAt pipes = pipes_at(plan, v);
    std::wstring line = node_number(d, node) + L" " + std::to_wstring(net[v]) + L" " + num(node.elevation) + L" " +
                        std::to_wstring(pipes.size());
    int fields = 4;
    for (int p : pipes) {
      const Pipe& pipe = d.pipes[p];
      line += L" " + row(other_end(pipe, v)) + L" " + num(num_value(d.text(pipe.length))) + L" " + diameter_text(d, pipe);
      fields += 3;
    }
    for (; fields < 17; ++fields) line += L" 0";
    put(line);
  }
  put(L"#####4");
  if (d.control_unit) {
    int a = d.control_unit->first, b = d.control_unit->second;
    if (d.nodes[b].elevation < d.nodes[a].elevation || (d.nodes[b].elevation == d.nodes[a].elevation && b < a))
      std::swap(a, b);
    put(row(a));
    put(row(b));
  } else {
    put(L"nil");
    put(L"nil");
  }
  put(L"0");
}

void write_scheme_file(const Description& d, const LineSink& put) {
  // The nodes' extent with a margin, pipes, outlets, feed, labels.
  double x0 = d.nodes[0].x, x1 = x0, y0 = d.nodes[0].y, y1 = y0;
  for (const Node& n : d.nodes) {
    x0 = std::min(x0, n.x), x1 = std::max(x1, n.x);
    y0 = std::min(y0, n.y), y1 = std::max(y1, n.y);
  }
  const double margin = std::max({(x1 - x0) * 0.08, (y1 - y0) * 0.08, 10.0});
  x0 -= margin, y0 -= margin, x1 += margin, y1 += margin;
  const double text_h = std::max(x1 - x0, y1 - y0) / 50;
  // Room on the right for the labels beside the rightmost pipes and nodes.
  x1 += 5 * text_h;
  // Nodes drawn near the range of a double may leave a place or the extent
  // beyond it: such a scheme cannot be written, and the node farthest out
  // is named.
  bool beyond = false;
  auto place = [&](double v) {
    beyond = beyond || !std::isfinite(v);
    return num(v);
  };
  put(place(x0) + L"," + place(y0) + L"," + place(x1 - x0) + L"," + place(y1 - y0));
  for (const Pipe& p : d.pipes) {
    const Node& a = d.nodes[p.a];
    const Node& b = d.nodes[p.b];
    put(L"2," + place(a.x) + L"," + place(a.y) + L"," + place(b.x) + L"," + place(b.y));
    // A label is written up and to the right of its point: above a pipe that
    // runs across, beside one that runs up or down, never on the pipe.
    const bool upright = std::abs(b.y - a.y) > std::abs(b.x - a.x);
    const double mx = (a.x + b.x) / 2 + (upright ? 2 * text_h : 0), my = (a.y + b.y) / 2 + (upright ? text_h : 0);
    put(L"5," + place(mx) + L"," + place(my) + L"," + quoted(diameter_text(d, p) + L" L=" + length_text(d, p)) + L"," +
        place(text_h));
  }
  if (d.control_unit) {
    const Node& a = d.nodes[d.control_unit->first];
    const Node& b = d.nodes[d.control_unit->second];
    const double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2, r = text_h;
    put(L"11," + place(mx - r) + L"," + place(my - r) + L"," + place(mx - r) + L"," + place(my + r) + L"," +
        place(mx + r) + L"," + place(my + r) + L"," + place(mx + r) + L"," + place(my - r));
  }
  for (const Outlet& o : d.outlets) {
    const Node& n = d.nodes[o.node];
    put(std::to_wstring(symbol_code(o.kind)) + L"," + place(n.x) + L"," + place(n.y));
  }
  put(L"6," + place(d.nodes[d.feed].x) + L"," + place(d.nodes[d.feed].y));
  for (const Node& n : d.nodes)
    put(L"5," + place(n.x + 2 * text_h) + L"," + place(n.y - text_h) + L"," + quoted(node_number(d, n)) + L"," +
        place(text_h));
  if (beyond) {
    const auto farthest = std::max_element(d.nodes.begin(), d.nodes.end(), [](const Node& a, const Node& b) {
      return std::max(std::abs(a.x), std::abs(a.y)) < std::max(std::abs(b.x), std::abs(b.y));
    });
    throw DescriptionError(0, L"координаты узла " + d.text(farthest->number) + L": слишком большие числа для файла схемы");
  }
}

}  // namespace dorv::netexport
