// Turns a network description into the two files that the graphics
// application exports: the network data file with its export header
// (rezult.ko2) and the scheme file (rezult.kms). The export is worked out
// and checked first and then written a line at a time, so that neither file
// is ever held whole.
#pragma once
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "standins/netexport/description.h"
#include "tables/pipe_standard.h"

namespace dorv::netexport {

// The network file holds its numbers to eight decimals.
constexpr int kNetworkFileDecimals = 8;
// x as the network file holds it: rounded half to even to its decimals. A
// positive value that comes out as 0 would be written as none.
double network_file_value(double x);

// The conductance of a pipe of length l (m) with the specific characteristic
// kt: the flow through it at a head difference dH is C*sqrt(dH). The loss
// carries the 20 % reserve for local losses that the calculation applies to
// every section, so that the solver's flows and the section flows agree.
double pipe_conductance(double kt, double length);

struct OutletData {
  double k = 0;          // conductance of the outlet's own link
  double free_head = 0;  // m, required before the outlet
};

// What the export's files are written from, besides the description.
struct ExportPlan {
  // The pipes at each node in the order of the description: those of node v
  // are pipes_at[pipe_start[v]] up to pipes_at[pipe_start[v + 1]].
  std::vector<int> pipe_start, pipes_at;
  std::vector<int> network_number;  // of each node: the feed 0, the outlets' sprinkler nodes M+1..2M, junctions after
  std::vector<int> outlet_at;       // the outlet at each node, -1 for none
  std::array<std::optional<OutletData>, 4> outlet_data;  // of each kind in use
  std::vector<double> conductance;  // of each pipe
  double highest_free_head = 0;     // the highest that an outlet needs
  double feed_head = 0;
};

// Works the export out. main and second are the pipe standards named in the
// description (second may be empty when no pipe uses it). Throws
// DescriptionError when a pipe's diameter is missing from its standard, a
// node has no way to the feed, the outlet data cannot give a K-factor, or a
// value leaves what the network file can hold.
ExportPlan plan_export(const Description& d, const tables::PipeTable& main, const tables::PipeTable& second);

// Each line of a file in turn, without its end.
using LineSink = std::function<void(std::wstring_view line)>;

// The lines of rezult.ko2.
void write_network_file(const Description& d, const ExportPlan& plan, const LineSink& put);
// The lines of rezult.kms. A drawing whose places leave the range of a
// double cannot be written: after its last line, DescriptionError names the
// node farthest out.
void write_scheme_file(const Description& d, const LineSink& put);

}  // namespace dorv::netexport
