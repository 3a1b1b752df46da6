/*
 * Builds the grid's isometric scheme from the form's fields and draws it. DrawGridScheme first
 * checks the counts and spacings and works out a scale that fits the picture. It then fills a
 * fresh GridScheme with each sprinkler's branch-line point and head height, and only after that
 * replaces the caller's model. From that model it draws the pipes with their risers, the optional
 * ring and parallel pipes, the branch lines, the heads and the numbers, recording each pipe
 * junction's segment in columns 5 to 8. label_numbers thins the numbers, printed formats them, and
 * the feed text is split into sections last.
 */
#include "gridform/scheme.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "text/numtext.h"
#include "text/strings.h"

namespace dorv::grid {

// For example, 12 gives " 12 " and -7 gives "-7 "; zero and positive numbers get a blank in the
// sign's place.
std::wstring printed(long long n) { return (n < 0 ? L"-" : L" ") + whole_text(n < 0 ? -n : n) + L" "; }

// Example: count 12, step_x 10, label_width 25 and a step_y too small to count. One and two steps
// are under 25 but five reach 50, so every is 5. The numbers 1, 5 and 10 are kept, and 12, only 20
// past 10, replaces 10, giving {1, 5, 12}. A count of 0 gives no numbers.
std::vector<int> label_numbers(int count, double step_x, double step_y, double label_width, double label_height) {
  const auto apart = [&](int steps) {
    return steps * std::fabs(step_x) >= label_width || steps * std::fabs(step_y) >= label_height;
  };
  int every = 1;
  // The first spacing in the list that stands apart wins; when none does, every is left at 1000.
  for (const int nice : {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000}) {
    every = nice;
    if (apart(nice)) break;
  }
  std::vector<int> numbers;
  for (int j = 1; j <= count; ++j) {
    // Only the first number, multiples of every and the last number are candidates.
    if (j != 1 && j % every != 0 && j != count) continue;
    // The last number takes its neighbour's place only when more than one number is kept. With
    // just 1 kept, a last number too close to it is dropped, so count 2 with every above 1 gives
    // {1}.
    if (numbers.empty() || apart(j - numbers.back()))
      numbers.push_back(j);
    else if (j == count && numbers.size() > 1)
      numbers.back() = j;
  }
  return numbers;
}

int count_feed_sections(const std::wstring& feed) {
  // A comma at index 0 is not counted, and an empty feed still counts as one section.
  int count = 1;
  for (std::size_t p = 1; p < feed.size(); ++p)
    if (feed[p] == L',') ++count;
  return count;
}

std::vector<std::array<double, 8>> parse_feed_sections(const std::wstring& feed, int count) {
  // Row 0 is unused and every column starts at 0, so sections the text does not reach stay all
  // zero.
  std::vector<std::array<double, 8>> sections(static_cast<std::size_t>(count) + 1, std::array<double, 8>{});
  std::wstring rest = feed;
  for (int i = 1; i <= count; ++i) {
    const std::size_t comma = rest.find(L',');
    const std::wstring section = rest.substr(0, comma);
    sections[static_cast<std::size_t>(i)][1] = num_value(section);
    // Only the first 'h' of a section is read; without one, column 2 stays 0.
    if (const std::size_t h = section.find(L'h'); h != std::wstring::npos)
      sections[static_cast<std::size_t>(i)][2] = num_value(section.substr(h + 1));
    // The loop stops at the text's last section even when count is larger; with a smaller count,
    // the sections after it are ignored.
    if (comma == std::wstring::npos) break;
    rest = rest.substr(comma + 1);
  }
  return sections;
}

bool DrawGridScheme(GridScheme& s, const std::array<std::wstring, 19>& fields, const std::wstring& feed,
                    ui::Surface& pic, double width, double height) {
  const auto value = [&](int i) { return num_value(fields[static_cast<std::size_t>(i)]); };
  // Field 7 is the divisor of r, so a zero sprinkler spacing is refused before dividing.
  if (value(7) == 0) return false;
  // r is the row step measured in sprinkler steps: fields 8 and 7 of 3 and 2 give r = 1.5.
  const double r = value(8) / value(7);
  // Fields 4 and 3 are sprinklers per row and rows. The checks below are written as !(x >= …) so
  // that NaN fails them too.
  const double n_value = value(4), m_value = value(3);
  // Counts are whole numbers of sprinklers and rows; what a drawing cannot
  // hold is not drawn at all.
  if (!(r >= 0) || !std::isfinite(r) || !(n_value >= 1) || !(m_value >= 1) || n_value > kSchemeMaxSprinklersPerRow ||
      m_value > kSchemeMaxRows)
    return false;
  // Fractional counts are truncated, so 3.7 sprinklers becomes 3.
  const int n = static_cast<int>(n_value), m = static_cast<int>(m_value);
  // The product is formed in long long before it is compared with the 200000 sprinkler limit.
  if (static_cast<long long>(n) * m > kSchemeMaxSprinklers) return false;
  const double d5_value = value(5), d6_value = value(6);
  // Field 5 is rounded half-even and becomes the sprinkler after which the main pipe joins; 0
  // means the main pipe joins before sprinkler 1.
  const int d5 = d5_value > 0 ? static_cast<int>(round_half_even(d5_value, 0)) : 0;
  // ja is the sprinkler after which the additional pipe joins: n less field 6, rounded. So n 10
  // with field 6 of 2 gives 8, and with field 6 not positive ja is n.
  const int ja = d6_value > 0 ? static_cast<int>(round_half_even(n - d6_value, 0)) : n;
  // A pipe position outside 1..n fails the draw, for example field 6 of 12 with n 10, which gives
  // ja -2.
  if ((d5_value > 0 && (d5 < 1 || d5 > n)) || ja < 1 || ja > n) return false;

  // One sprinkler step of 500 units lies at 30 degrees: sx ≈ 433.013 across and sy = 250 down.
  const double sx = 500 * std::sqrt(3.0) / 2, sy = 250;
  // Scale first, so that a picture that cannot show the grid leaves the model alone.
  const double far_x = sx * r * m + (n - 1) * sx;
  const double far_y = 250 + (m - 1) * sy * r + (n - 1) * sy;
  // Two extra steps in each direction leave a margin; taking the smaller ratio and a further 0.9
  // makes both directions fit.
  const double a = width / (far_x + 2 * sx), b = height / (far_y + 2 * sy);
  const double scale = 0.9 * (a <= b ? a : b);
  // A zero, negative or infinite scale, as from a picture of zero width, returns before the model
  // changes.
  if (!(scale > 0) || !std::isfinite(scale)) return false;

  // The new model is filled apart from s and moved in whole, so s keeps its old contents on every
  // false return above.
  GridScheme next;
  next.SchemeRows = m;
  // SchemeSprinklersPerRow must be set before point() is used, because the index stride is n + 1.
  next.SchemeSprinklersPerRow = n;
  next.SchemeScale = scale;
  // There are nine columns per point for rows 0..m and sprinklers 0..n, all zero, so the operating
  // mark in column 4 starts cleared.
  next.SchemePoints.assign(static_cast<std::size_t>(m + 1) * static_cast<std::size_t>(n + 1) * 9, 0.0);
  // The ring and parallel corners keep their values when the pipe is absent.
  next.RingCornerMain = s.RingCornerMain;
  next.RingCornerAdd = s.RingCornerAdd;
  next.ParallelCornerMain = s.ParallelCornerMain;
  next.ParallelCornerAdd = s.ParallelCornerAdd;
  // Field 9 is converted at 150 units per metre. Because y grows downward, subtracting it puts a
  // positive rise above the branch line.
  const double head_drop = 150 * value(9);
  for (int i = 1; i <= m; ++i)
    for (int j = 1; j <= n; ++j) {
      // Row 1 lies furthest right, each later row sx·r to the left and each sprinkler sx to the
      // right. With r 1 and m 2, row 1's first sprinkler is at x ≈ 866.03 and row 2's at ≈ 433.01.
      next.point(i, j, 1) = sx * r * m - (i - 1) * sx * r + (j - 1) * sx;
      next.point(i, j, 2) = 250 + (i - 1) * sy * r + (j - 1) * sy;
      next.point(i, j, 3) = next.point(i, j, 2) - head_drop;
    }
  s = std::move(next);

  // Every drawing call below multiplies model coordinates by k; the picture's coordinate window is
  // set to start at -500, -1000.
  pic.scale(-500, -1000, -500 + width, -1000 + height);
  const double k = s.SchemeScale;
  const auto line = [&](double x1, double y1, double x2, double y2, ui::Color c) {
    pic.line(x1 * k, y1 * k, x2 * k, y2 * k, c);
  };
  const auto line_p = [&](SchemePoint p, SchemePoint q, ui::Color c) { line(p.x, p.y, q.x, q.y, c); };
  const auto at = [&](int i, int j) { return SchemePoint{s.point(i, j, 1), s.point(i, j, 2)}; };
  const auto set_segment = [&](int i, int j, SchemePoint p, SchemePoint q) {
    s.point(i, j, 5) = p.x;
    s.point(i, j, 6) = p.y;
    s.point(i, j, 7) = q.x;
    s.point(i, j, 8) = q.y;
  };
  // Field 17, at 150 units per metre, is how far the pipes lie below the junctions;
  // PipeLevelOffset keeps it in the model.
  const double drop = s.PipeLevelOffset = 150 * value(17);
  pic.draw_width = 1;

  // Main pipe: half a step before sprinkler 1, or after the dead end's last sprinkler.
  if (d5_value <= 0) {
    // Without a left cantilever the junction lies half a step before sprinkler 1. Both the stub
    // from sprinkler 1 and the riser down to the pipe are drawn, and the stub is the segment
    // recorded at (i, 1).
    const auto pipe_at = [&](int i) { return SchemePoint{at(i, 1).x - kHalfStepX, at(i, 1).y - kHalfStepY + drop}; };
    s.MainPipeStart = pipe_at(1);
    s.MainPipeEnd = pipe_at(m);
    line_p(s.MainPipeStart, s.MainPipeEnd, kPipeColor);
    for (int i = 1; i <= m; ++i) {
      const SchemePoint p = at(i, 1), junction{p.x - kHalfStepX, p.y - kHalfStepY};
      set_segment(i, 1, p, junction);
      line_p(p, junction, kBranchColor);
      line(junction.x, junction.y, junction.x, junction.y + drop, kBranchColor);
    }
  } else {
    // With a cantilever the branch line already passes the junction after sprinkler d5, so only
    // the riser is drawn, and it is recorded as the segment at (i, d5).
    const auto pipe_at = [&](int i) { return SchemePoint{at(i, d5).x + kHalfStepX, at(i, d5).y + kHalfStepY + drop}; };
    s.MainPipeStart = pipe_at(1);
    s.MainPipeEnd = pipe_at(m);
    line_p(s.MainPipeStart, s.MainPipeEnd, kPipeColor);
    for (int i = 1; i <= m; ++i) {
      const SchemePoint junction{at(i, d5).x + kHalfStepX, at(i, d5).y + kHalfStepY}, foot{junction.x, junction.y + drop};
      set_segment(i, d5, junction, foot);
      line_p(junction, foot, kBranchColor);
    }
  }

  // Additional pipe: the mirror at the other end of the rows.
  {
    const auto pipe_at = [&](int i) { return SchemePoint{at(i, ja).x + kHalfStepX, at(i, ja).y + kHalfStepY + drop}; };
    s.AddPipeStart = pipe_at(1);
    s.AddPipeEnd = pipe_at(m);
    line_p(s.AddPipeStart, s.AddPipeEnd, kPipeColor);
    for (int i = 1; i <= m; ++i) {
      const SchemePoint p = at(i, ja), junction{p.x + kHalfStepX, p.y + kHalfStepY}, foot{junction.x, junction.y + drop};
      // The riser's foot on the additional pipe goes into row i's column-0 slot, where the row's
      // number is printed later.
      s.point(i, 0, 5) = foot.x;
      s.point(i, 0, 6) = foot.y;
      // With no right cantilever ja is n, and the stub from the last sprinkler is drawn and
      // recorded at (i, n). Otherwise the riser is recorded at (i, ja) and no stub is drawn.
      if (d6_value <= 0) {
        set_segment(i, n, p, junction);
        line_p(p, junction, kBranchColor);
      } else {
        set_segment(i, ja, junction, foot);
      }
      line_p(junction, foot, kBranchColor);
    }
  }

  // This is half a row step toward row 0. Rows step left and down by sx·r and sy·r, so the point
  // before row 1 lies right and up.
  const SchemePoint half_row_before{kHalfStepX * r, -kHalfStepY * r};
  const auto moved = [](SchemePoint p, SchemePoint by, double f) { return SchemePoint{p.x + f * by.x, p.y + f * by.y}; };
  // Field 15 adds the ring pipe half a row before row 1, and field 14 the parallel pipe half a row
  // after row m; each joins the two pipe ends with three lines.
  if (value(15) > 0) {
    s.RingCornerMain = moved(s.MainPipeStart, half_row_before, 1);
    s.RingCornerAdd = moved(s.AddPipeStart, half_row_before, 1);
    line_p(s.MainPipeStart, s.RingCornerMain, kPipeColor);
    line_p(s.RingCornerMain, s.RingCornerAdd, kPipeColor);
    line_p(s.RingCornerAdd, s.AddPipeStart, kPipeColor);
  }
  if (value(14) > 0) {
    s.ParallelCornerMain = moved(s.MainPipeEnd, half_row_before, -1);
    s.ParallelCornerAdd = moved(s.AddPipeEnd, half_row_before, -1);
    line_p(s.MainPipeEnd, s.ParallelCornerMain, kPipeColor);
    line_p(s.ParallelCornerMain, s.ParallelCornerAdd, kPipeColor);
    line_p(s.ParallelCornerAdd, s.AddPipeEnd, kPipeColor);
  }

  // Each branch line is drawn from sprinkler to sprinkler, n − 1 segments per row.
  for (int i = 1; i <= m; ++i)
    for (int j = 1; j < n; ++j) line_p(at(i, j), at(i, j + 1), kBranchColor);

  pic.fill_color = kHeadFill;
  pic.fill_solid = true;
  for (int i = 1; i <= m; ++i)
    for (int j = 1; j <= n; ++j) {
      // A drop line runs from the branch line to the head's height, and the grey head circle sits
      // at its end.
      const double x = s.point(i, j, 1), y = s.point(i, j, 3);
      line(x, s.point(i, j, 2), x, y, kDropColor);
      pic.circle(x * k, y * k, kHeadRadius * k);
    }

  // The row and sprinkler numbers: on a dense grid only as many as stand
  // apart, each moved inside the picture where it would pass its edge.
  pic.text_font.size = k >= 1 ? 4 * k : 4;
  // When k is below 1 the font stays at size 4 instead of shrinking with the scale; label_height
  // is measured at the size just set.
  const double label_height = pic.text_height();
  // The text is clamped so its right and bottom edges stay in the window; the left and top limits
  // win when the text is larger than the window.
  const auto print_inside = [&](double x, double y, const std::wstring& text) {
    const double width = pic.text_width(text);
    const double right = pic.scale_left() + pic.scale_width(), bottom = pic.scale_top() + pic.scale_height();
    pic.current_x = std::max(pic.scale_left(), std::min(x, right - width));
    pic.current_y = std::max(pic.scale_top(), std::min(y, bottom - label_height));
    pic.print(text);
  };
  pic.fore_color = kRowNumberColor;
  // Row numbers sit at each row's riser foot on the additional pipe, thinned by the row step and
  // the width of the widest number, printed(m).
  for (const int i : label_numbers(m, sx * r * k, sy * r * k, pic.text_width(printed(m)), label_height))
    print_inside(s.point(i, 0, 5) * k, s.point(i, 0, 6) * k, printed(i));
  pic.fore_color = ui::kBlack;
  // A sprinkler's number stands over its head, clear of the lines that run
  // along the first row: the row's own and the ring pipe's, both falling to
  // the right at the rows' slope. Where the text is tall beside the grid's
  // step (a wide grid drawn small), or is moved in from the picture's edge
  // over the line, it goes up past each line it would touch, the lowest
  // line first.
  const double slope = sy / sx;
  // A fifth of the text height is the gap kept between a number and a head or line.
  const double clearance = label_height / 5;
  // Both lines pass through a known point, row 1's first sprinkler and the ring's main corner, and
  // both have the same slope.
  std::vector<SchemePoint> along_first_row{at(1, 1)};
  if (value(15) > 0) along_first_row.push_back(s.RingCornerMain);
  for (const int j : label_numbers(n, sx * k, sy * k, pic.text_width(printed(n)), label_height)) {
    const std::wstring text = printed(j);
    const double width_j = pic.text_width(text);
    // The number starts 50 units right of its head, clamped so its right edge stays inside the
    // picture.
    const double x = std::max(pic.scale_left(),
                              std::min((s.point(1, j, 1) + 50) * k, pic.scale_left() + pic.scale_width() - width_j));
    // Each line's height under the text's left edge, where it is highest.
    std::vector<double> line_tops;
    for (const SchemePoint& p : along_first_row) line_tops.push_back((p.y + (x / k - p.x) * slope) * k);
    // Descending y puts the lowest line on screen first, so once the text is lifted over it, the
    // next higher line is tested.
    std::sort(line_tops.begin(), line_tops.end(), std::greater<>());
    const double head_top = (s.point(1, j, 3) - kHeadRadius) * k;
    // The text starts 200 units above the head or just clear of the head's top, whichever is
    // higher.
    double top = std::min((s.point(1, j, 3) - 200) * k, head_top - clearance - label_height);
    // A line falls by width_j·slope across the text's width, so its band runs from line_top down
    // to that end. A text box within clearance of the band is lifted above line_top.
    for (const double line_top : line_tops)
      if (top < line_top + width_j * slope + clearance && top + label_height > line_top - clearance)
        top = line_top - clearance - label_height;
    print_inside(x, top, text);
  }

  // The feed sections are parsed only after a successful draw, and they replace the model's
  // previous ones.
  s.FeedSectionCount = count_feed_sections(feed);
  s.FeedSections = parse_feed_sections(feed, s.FeedSectionCount);
  return true;
}

}  // namespace dorv::grid
