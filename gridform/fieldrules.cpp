/*
 * Keeps a grid's free head and design intensity consistent. When one of their input fields loses
 * the focus, apply_field_rule turns decimal commas into points, sets the effective K-factor from
 * the table lookup, and recomputes the other field with one of the two formulas here.
 */
#include "gridform/fieldrules.h"

#include <cmath>

#include "tables/k_factor.h"
#include "text/numtext.h"

namespace dorv::grid {

double head_from_intensity(double intensity, double a, double b, double k) {
  const double q = intensity * a * b;
  // Example: intensity 0.1, spacings 3 and 4 give q = 1.2; with k = 0.6, q/k = 2 and the head is
  // 4.
  return (q / k) * (q / k);
}

// The caller checks that the spacing product is nonzero and the head non-negative before calling.
double intensity_from_head(double head, double a, double b, double k) { return k * std::sqrt(head) / (a * b); }

namespace {

std::wstring commas_to_points(std::wstring text) {
  for (auto& ch : text)
    if (ch == L',') ch = L'.';
  return text;
}

}  // namespace

bool apply_field_rule(int index, std::array<std::wstring, 19>& fields, double& k_eff) {
  const auto filled = [&](std::initializer_list<int> list) {
    for (int i : list)
      if (fields[static_cast<std::size_t>(i)].empty()) return false;
    return true;
  };
  const auto value = [&](int i) { return num_value(fields[static_cast<std::size_t>(i)]); };
  const auto normalise = [&](std::initializer_list<int> list) {
    bool changed = false;
    for (int i : list) {
      auto& f = fields[static_cast<std::size_t>(i)];
      std::wstring t = commas_to_points(f);
      changed |= t != f;
      f = std::move(t);
    }
    return changed;
  };
  // Above the range of its field: an infinity, or a number no installation has.
  const auto beyond = [&](double v, int i) { return !(v <= field_range(i)->most); };
  // Reports whether the text really differed, so the form rewrites its controls only on a change.
  const auto put = [&](int i, std::wstring text) {
    auto& f = fields[static_cast<std::size_t>(i)];
    const bool changed = f != text;
    f = std::move(text);
    return changed;
  };

  // Any of the four inputs of the head formula recomputes the head; only the head field itself
  // recomputes the intensity.
  const bool from_intensity = index == kKFactor || index == kSprinklerSpacing || index == kRowSpacing || index == kIntensity;
  if (from_intensity && filled({kIntensity, kKFactor, kSprinklerSpacing, kRowSpacing})) {
    bool changed = normalise({kIntensity, kKFactor, kSprinklerSpacing, kRowSpacing});
    k_eff = tables::sprinkler_k_factor(value(kKFactor), tables::KRounding::None);
    // A zero K-factor leaves the head as it was, yet the normalised texts still count as a change.
    if (k_eff == 0) return changed;
    const double h = round_half_up(
        head_from_intensity(value(kIntensity), value(kSprinklerSpacing), value(kRowSpacing), k_eff), 2);
    if (beyond(value(kIntensity), kIntensity) || beyond(value(kKFactor), kKFactor) || beyond(h, kFreeHead))
      return put(kFreeHead, L"") || changed;
    return put(kFreeHead, field_number_text(h)) || changed;
  }
  if (index == kFreeHead && filled({kFreeHead, kKFactor, kSprinklerSpacing, kRowSpacing})) {
    bool changed = normalise({kFreeHead, kKFactor, kSprinklerSpacing, kRowSpacing});
    k_eff = tables::sprinkler_k_factor(value(kKFactor), tables::KRounding::None);
    const double head = value(kFreeHead), area = value(kSprinklerSpacing) * value(kRowSpacing);
    if (head < 0 || area == 0) return changed;
    // The intensity keeps 3 decimals, the head 2.
    const double i = round_half_up(intensity_from_head(head, value(kSprinklerSpacing), value(kRowSpacing), k_eff), 3);
    if (beyond(head, kFreeHead) || beyond(value(kKFactor), kKFactor) || beyond(i, kIntensity))
      return put(kIntensity, L"") || changed;
    return put(kIntensity, field_number_text(i)) || changed;
  }
  // Leaving any other field changes nothing.
  return false;
}

}  // namespace dorv::grid
