// The outlets in the solver problem file: the kind of the outlet that a
// sprinkler node of the network belongs to, and the K-factor and required
// free head that the lines of each kind's sprinklers hold.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "arbmodel/cells.h"
#include "arbmodel/form4_state.h"

namespace dorv::arb {

// The kind of each outlet's sprinkler, by the network node of the
// sprinkler: read once from the outlet and node tables, so that the lines of
// a problem file are told their kind at one look each.
class OutletKinds {
 public:
  OutletKinds(const Table& outlet_table, const Table& node_table);
  // The kind of the outlet whose sprinkler is network node `sprinkler_node`:
  // by the kind letters of the outlets whose drawn node leads through the
  // node table to it ("с" over "п" over "д", a later outlet over an earlier
  // one); a main sprinkler when none has a letter.
  OutletKindIndex of(double sprinkler_node) const;

 private:
  std::unordered_map<double, OutletKindIndex> lettered_;
};

// Each kind's K-factor and required free head as the problem's lines give
// them to the first sprinkler of that kind: the conductance of its first
// link, which leads to its outlet, and the head it needs above the outlet's
// (to 8 decimals, as the file holds heads). Nothing for a kind that no
// sprinkler line of the problem belongs to.
std::array<std::optional<OutletData>, 4> outlet_data_in_problem(const std::vector<std::wstring>& problem,
                                                                const Table& outlet_table, const Table& node_table);

// The largest required free head of the four kinds, by the rule of the
// highest free head.
double highest_required_head(const std::array<OutletData, 4>& data);

}  // namespace dorv::arb
