// The end of the English report of an arbitrary network: the footnotes of
// the pipe table, the flows of the result panel (split by outlet kind when
// the network has deluge heads or fire cocks), the heads around the control
// unit and the signature line.
#include <cmath>

#include "arbprint/english_arbitrary_report.h"
#include "reportkit/english_closing.h"
#include "text/numtext.h"
#include "text/strings.h"

namespace dorv::arbprint {

void write_english_closing(Lines& out, const arb::NetworkFormTexts& f, const arb::Form4State& s, ReportUnits units) {
  if (!s.printout.SecondStandardNote.empty())
    out.push_back(L"          * Tubing in accordance with " + report::latin_standard_name(trim(f.Text10)));
  if (s.imported.ControlUnitOnSection) out.push_back(L"               **The equivalent length of the valve control unit");
  for (int i = 0; i < 3; ++i) out.push_back(L"");

  const double full_flow = num_value(f.Text5[0]);
  std::vector<report::ClosingFlow> flows = {{L"$          Full flow     -     ", full_flow}};
  if (s.printout.DelugeFlowSum > 0 || s.printout.FireCockFlowSum > 0) {
    flows.push_back({L"*          Flow of sprinklers         -     ",
                     std::fabs(round_half_even(full_flow - s.printout.DelugeFlowSum - s.printout.FireCockFlowSum, 2))});
    if (s.printout.DelugeFlowSum > 0) flows.push_back({L"*          Flow of drenchers          -     ", s.printout.DelugeFlowSum});
    if (s.printout.FireCockFlowSum > 0) flows.push_back({L"*          Flow of fire-cocks         -     ", s.printout.FireCockFlowSum});
  }
  const double first_head = num_value(f.Text5[1]);
  const double second_head = num_value(f.Text5[2]);
  const std::vector<report::ClosingPressure> pressures =
      s.imported.ControlUnitOnSection
          ? std::vector<report::ClosingPressure>{{L"*          Pressure before valve of Supervisory Device  ", first_head},
                                                 {L"*          Necessary pressure on logon", second_head}}
          : std::vector<report::ClosingPressure>{{L"*          Pressure after valve of Supervisory Device  ", first_head},
                                                 {L"*          Pressure before valve of Supervisory Device ", second_head}};
  report::write_english_closing_block(out, flows, pressures, units);
}

}  // namespace dorv::arbprint
