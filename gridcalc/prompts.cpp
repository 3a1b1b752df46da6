/*
 * Wraps the host's message and input boxes into the question, give-up and refusal dialogs that the
 * grid run shares. It also checks a field's value against its range before the value is used.
 */
#include "gridcalc/prompts.h"

#include <cmath>

#include "platform/host.h"
#include "tables/value_ranges.h"
#include "text/numtext.h"

namespace dorv::grid {

double num(std::wstring_view text) { return num_value(text); }

std::wstring placed_input(const std::wstring& prompt, const std::wstring& title) {
  return ui::input_box(prompt, title, L"", kPlacedLeft, kPlacedTop);
}

bool gives_up_start() {
  return ui::msg_box(L"Отказ от пуска?", ui::MsgButtons::YesNo, ui::MsgIcon::None, L"Отказ") == ui::MsgResult::Yes;
}

void refuse(const std::wstring& text) {
  ui::msg_box(text, ui::MsgButtons::OK, ui::MsgIcon::Critical, kWarningTitle);
}

namespace {

bool refuses(tables::RangeFault fault, const std::wstring& field) {
  if (fault == tables::RangeFault::None) return false;
  refuse(L"Внимание! " + tables::out_of_range_text(field, fault));
  return true;
}

}  // namespace

bool refuses_too_large(double value, const std::wstring& field) {
  // NaN fails isfinite as well, so it is also refused as too large.
  return refuses(std::isfinite(value) ? tables::RangeFault::None : tables::RangeFault::TooLarge, field);
}

bool refuses_out_of_range(double value, int index, const std::wstring& caption) {
  const auto range = field_range(index);
  // Fields without a range of their own are only checked for infinity.
  if (!range) return refuses_too_large(value, caption);
  return refuses(tables::range_fault(value, *range), caption);
}

}  // namespace dorv::grid
