/*
 * Reads outlet data from a solver problem file. OutletKinds maps each lettered outlet's sprinkler
 * node to its kind once. outlet_data_in_problem then uses that map to take each kind's K-factor
 * and required head from the first matching outlet line, and highest_required_head reduces the
 * four kinds to one head.
 */
#include "arbmodel/problem_outlets.h"

#include <cmath>
#include <map>

#include "arbmodel/field_values.h"
#include "text/numtext.h"
#include "text/strings.h"

namespace dorv::arb {

OutletKinds::OutletKinds(const Table& outlet_table, const Table& node_table) {
  for (std::size_t k = 1; k < outlet_table.size(); ++k) {
    if (outlet_table[k].size() < 2) continue;
    const std::wstring& t = outlet_table[k][1].text;
    if (t.empty()) continue;
    const double drawn = num_value(t);
    // The number read from the outlet's cell picks a node table row; column 2 of that row is the
    // sprinkler's network node, the key of the map.
    if (drawn < 1 || drawn >= static_cast<double>(node_table.size())) continue;
    const auto& node = node_table[static_cast<std::size_t>(drawn)];
    if (node.size() < 3) continue;
    const double sprinkler = node[2].number_value();
    if (std::isnan(sprinkler)) continue;  // equal to no node
    std::optional<OutletKindIndex> kind;
    if (contains(t, L"д")) kind = kDelugeKind;
    if (contains(t, L"п")) kind = kFireCockKind;
    if (contains(t, L"с")) kind = kRackKind;
    if (kind) lettered_[sprinkler] = *kind;
  }
}

OutletKindIndex OutletKinds::of(double sprinkler_node) const {
  const auto it = lettered_.find(sprinkler_node);
  return it == lettered_.end() ? kMainKind : it->second;
}

std::array<std::optional<OutletData>, 4> outlet_data_in_problem(const std::vector<std::wstring>& problem,
                                                                const Table& outlet_table, const Table& node_table) {
  // The heads of the nodes of given head, by node number.
  std::map<double, double> given_head;
  for (std::size_t i = 1; i < problem.size(); ++i) {
    const auto f = blank_fields(problem[i]);
    if (f.size() > 2 && f[1] == L"p") given_head.emplace(num_value(f[0]), num_value(f[2]));
  }
  const OutletKinds kinds(outlet_table, node_table);
  std::array<std::optional<OutletData>, 4> data;
  for (std::size_t i = 1; i < problem.size(); ++i) {
    const auto f = blank_fields(problem[i]);
    if (f.size() < 6 || f[1] != L"o") continue;
    const auto outlet = given_head.find(num_value(f[4]));
    const double k = num_value(f[5]);
    // An outlet line counts only when field 4 names a node of given head and its K (field 5) is
    // above zero, which NaN is not.
    if (outlet == given_head.end() || !(k > 0)) continue;
    auto& kind = data[static_cast<std::size_t>(kinds.of(num_value(f[0])))];
    // Only the first line of each kind is kept. Its head is field 2 less the outlet's head, for
    // example 105.5 − 100 = 5.5.
    if (!kind) kind = OutletData{k, round_half_even(num_value(f[2]) - outlet->second, 8)};
  }
  return data;
}

double highest_required_head(const std::array<OutletData, 4>& data) {
  return highest_free_head({data[kMainKind].head, data[kRackKind].head, data[kDelugeKind].head, data[kFireCockKind].head});
}

}  // namespace dorv::arb
