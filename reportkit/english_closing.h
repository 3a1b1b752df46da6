// The closing block both English reports end with: the flows and pressures
// of the calculation's result panel in the units chosen, and the signature
// line. Each report hands in its own captions and values.
#pragma once
#include <string>
#include <vector>

#include "reportkit/report_units.h"

namespace dorv::report {

// A flow printed behind its caption, in L/s as the calculation has it.
struct ClosingFlow {
  std::wstring caption;
  double litres_per_second = 0;
};
// A pressure printed on the line under its caption, in metres of head.
struct ClosingPressure {
  std::wstring caption;
  double metres = 0;
};

// Appends a line per flow (gpm or L/min, two decimals), the caption and the
// value of every pressure (psi or bar, three decimals, with the 20% reserve
// on local losses), two empty lines and the "Prepared by:" line.
void write_english_closing_block(std::vector<std::wstring>& out, const std::vector<ClosingFlow>& flows,
                                 const std::vector<ClosingPressure>& pressures, ReportUnits units);

}  // namespace dorv::report
