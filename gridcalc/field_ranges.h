// The grid fields whose values have a range of their own: the free head, the
// K-factor as typed and the intensity, the same ranges as the network form's.
// The run refuses a value outside them, and the form's sprinkler rule
// shows no value beyond them.
#pragma once
#include <optional>

#include "tables/value_ranges.h"

namespace dorv::grid {

// Field indices of the grid form that the sprinkler rule reads and writes.
enum GridField { kFreeHead = 0, kKFactor = 1, kSprinklerSpacing = 7, kRowSpacing = 8, kIntensity = 18 };

// The range of a field the rule ties together (free head, K-factor as typed,
// intensity); nothing for another field.
std::optional<tables::ValueRange> field_range(int index);

}  // namespace dorv::grid
