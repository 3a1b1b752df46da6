/*
 * Reads the network form's field texts as numbers and ties a sprinkler group's intensity, area,
 * K-factor and free head together. The ranged forms check their inputs first and their result
 * after, and return nothing when either lies outside its range.
 */
#include "arbmodel/field_values.h"

#include <algorithm>
#include <cmath>

#include "tables/k_factor.h"
#include "text/numtext.h"

namespace dorv::arb {

double field_value(std::wstring_view text) { return num_value(all_commas_to_point(text)); }

namespace {

// Every formula here uses K as sprinkler_k_factor gives it from the typed value, not the typed
// value itself.
double k_used(double k_typed) { return tables::sprinkler_k_factor(k_typed, tables::KRounding::UndividedHalfEven8); }

}  // namespace

// The square is rounded half-even: a root of 2.0425 squares to 4.17180625, which is stored as
// 4.17.
double unchecked_free_head(double intensity, double area, double k_typed) {
  const double root = intensity * area / k_used(k_typed);
  return round_half_even(root * root, 2);
}

double unchecked_intensity(double free_head, double area, double k_typed) {
  return round_half_even(k_used(k_typed) * std::sqrt(free_head) / area, 3);
}

namespace {

// The value when it lies in its range.
std::optional<double> within(double value, ValueRange range) {
  return in_range(value, range) ? std::optional<double>(value) : std::nullopt;
}

}  // namespace

std::optional<double> free_head_from(double intensity, double area, double k_typed) {
  if (!in_range(intensity, kIntensityRange) || !in_range(area, kAreaRange) || !in_range(k_typed, kKFactorRange))
    return std::nullopt;
  return within(unchecked_free_head(intensity, area, k_typed), kFreeHeadRange);
}

std::optional<double> intensity_from(double free_head, double area, double k_typed) {
  if (!in_range(free_head, kFreeHeadRange) || !in_range(area, kAreaRange) || !in_range(k_typed, kKFactorRange))
    return std::nullopt;
  return within(unchecked_intensity(free_head, area, k_typed), kIntensityRange);
}

// Example: {5, 8, 3, 8} gives max(5, 3) = 5, then 8 from the fire cocks, and 8 again from the rack
// sprinklers.
double highest_free_head(const std::array<double, 4>& h) {
  double highest = std::max(h[0], h[2]);
  if (h[3] >= highest) highest = h[3];
  if (h[1] >= highest) highest = h[1];
  return highest;
}

}  // namespace dorv::arb
