/*
 * Checks a value against a range and builds the user message for a value outside it.
 */
#include "tables/value_ranges.h"

#include "text/strings.h"

namespace dorv::tables {

RangeFault range_fault(double value, ValueRange range) {
  if (value < range.least) return RangeFault::TooSmall;
  // Written as a negated <= so that a NaN counts as too large.
  if (!(value <= range.most)) return RangeFault::TooLarge;
  return RangeFault::None;
}

std::wstring out_of_range_text(const std::wstring& field, RangeFault fault) {
  return L"Значение \"" + trim(field) + L"\" слишком " + (fault == RangeFault::TooSmall ? L"мало" : L"велико") +
         L". Нажмите ОК для возврата к началу расчета.";
}

}  // namespace dorv::tables
