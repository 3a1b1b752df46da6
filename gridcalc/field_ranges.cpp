/*
 * Maps a field index to its allowed value range; only free head, K-factor and intensity have one.
 */
#include "gridcalc/field_ranges.h"

namespace dorv::grid {

std::optional<tables::ValueRange> field_range(int index) {
  switch (index) {
    case kFreeHead: return tables::kFreeHeadRange;
    case kKFactor: return tables::kKFactorRange;
    case kIntensity: return tables::kIntensityRange;
    default: return std::nullopt;
  }
}

}  // namespace dorv::grid
