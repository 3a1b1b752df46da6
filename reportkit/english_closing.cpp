/*
 * Turns the result panel's flows and pressures into report lines, converting each value through
 * the unit helpers and rounding it half to even before it is written as text.
 */
#include "reportkit/english_closing.h"

#include "text/numtext.h"

namespace dorv::report {

void write_english_closing_block(std::vector<std::wstring>& out, const std::vector<ClosingFlow>& flows,
                                 const std::vector<ClosingPressure>& pressures, ReportUnits units) {
  const bool us = units == ReportUnits::US;
  // The caption must carry its own spacing, since nothing is put between it and the number; flows
  // get two decimals.
  for (const ClosingFlow& flow : flows)
    out.push_back(flow.caption + PlainNumberText(round_half_even(flow_in_units(flow.litres_per_second, units), 2)) +
                  (us ? L" gpm" : L" L/min"));
  for (const ClosingPressure& pressure : pressures) {
    out.push_back(pressure.caption);
    // The reserve wording is fixed text; the value is only converted and rounded to three
    // decimals.
    out.push_back(L"*          (with a reserve of 20% on local losses)       - " +
                  PlainNumberText(round_half_even(head_in_units(pressure.metres, units), 3)) +
                  (us ? L" psi" : L" bar"));
  }
  out.push_back(L"");
  out.push_back(L"");
  out.push_back(L"           Prepared by:                              _________________");
}

}  // namespace dorv::report
