// The ranges the values typed into both forms' outlet fields must lie in,
// and the refusal that names a field whose value lies outside its range.
#pragma once
#include <string>

namespace dorv::tables {

// Bounds far beyond any installation and well inside the arithmetic of the
// calculations and their solvers: a value outside them is a slip of the
// keys, and what is computed from it would be no head or flow of a building.
struct ValueRange {
  double least, most;
};
inline constexpr ValueRange kIntensityRange{0.001, 10};   // L/(s·m²)
inline constexpr ValueRange kAreaRange{0.01, 1000};       // m² per sprinkler
// As typed: L/(s·m^0.5), or above 20 per L/(min·bar^0.5).
inline constexpr ValueRange kKFactorRange{0.001, 10000};
inline constexpr ValueRange kFreeHeadRange{0.01, 10000};  // m
inline constexpr ValueRange kFlowRange{0.001, 1000};      // L/s of one deluge head or fire cock

enum class RangeFault { None, TooSmall, TooLarge };
// An infinity (a number longer than any double holds) is too large.
RangeFault range_fault(double value, ValueRange range);
inline bool in_range(double value, ValueRange range) { return range_fault(value, range) == RangeFault::None; }

// "Значение "<field>" слишком мало." or "... слишком велико.", then the way
// back to the start of the calculation; the field's caption is trimmed.
std::wstring out_of_range_text(const std::wstring& field, RangeFault fault);

}  // namespace dorv::tables
