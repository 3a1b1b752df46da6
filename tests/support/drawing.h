// What the tests read from a drawing's recorded operations.
#pragma once
#include <algorithm>

#include "platform/controls.h"

namespace dorv::testing {

// Whether a line of a drawing passes through a box (user units).
inline bool crosses(const ui::DrawOp& line, double left, double top, double right, double bottom) {
  double from = 0, to = 1;
  const double dx = line.x2 - line.x1, dy = line.y2 - line.y1;
  const double p[] = {-dx, dx, -dy, dy};
  const double q[] = {line.x1 - left, right - line.x1, line.y1 - top, bottom - line.y1};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      from = std::max(from, t);
    else
      to = std::min(to, t);
    if (from > to) return false;
  }
  return true;
}

}  // namespace dorv::testing
