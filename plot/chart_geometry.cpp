#include "plot/chart_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace trainers::plot {

std::vector<double> nice_ticks(Range range, int most, double min_step) {
  const double span = range.hi - range.lo;
  double step = std::max(min_step, span / std::max(most, 1));
  // Round the step up to 1, 2 or 5 times a power of ten.
  const double power = std::pow(10.0, std::floor(std::log10(step)));
  double nice = power;
  for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
    nice = factor * power;
    if (nice >= step * (1 - 1e-9)) {
      break;
    }
  }
  step = std::max(nice, min_step);
  std::vector<double> ticks;
  for (double k = std::ceil(range.lo / step - 1e-9); k * step <= range.hi + step * 1e-9; k += 1) {
    if (ticks.size() > static_cast<std::size_t>(most) * 2) {
      break;  // a guard only: the step above keeps the count near `most`
    }
    ticks.push_back(k * step == 0 ? 0.0 : k * step);
  }
  return ticks;
}

Range padded(double lo, double hi, double share, double least) {
  const double pad = std::max((hi - lo) * share, least);
  return {lo - pad, hi + pad};
}

std::vector<Point> clip_half_plane(Range x, Range y, double a, double b, double c) {
  const std::vector<Point> corners = {{x.lo, y.lo}, {x.hi, y.lo}, {x.hi, y.hi}, {x.lo, y.hi}};
  auto value = [&](Point p) { return a * p.x + b * p.y + c; };
  // Sutherland–Hodgman against the one edge a·px + b·py + c = 0.
  std::vector<Point> kept;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const Point p = corners[i];
    const Point q = corners[(i + 1) % corners.size()];
    const double vp = value(p);
    const double vq = value(q);
    if (vp > 0) {
      kept.push_back(p);
    }
    if ((vp > 0) != (vq > 0) && vp != vq) {
      const double t = vp / (vp - vq);
      kept.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
    }
  }
  if (kept.size() < 3) {
    kept.clear();
  }
  return kept;
}

double polygon_area(const std::vector<Point>& polygon) {
  // The shoelace formula: twice the signed area is the sum of the cross
  // products of consecutive corners.
  double twice = 0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Point p = polygon[i];
    const Point q = polygon[(i + 1) % polygon.size()];
    twice += p.x * q.y - q.x * p.y;
  }
  return std::fabs(twice) / 2;
}

std::optional<std::pair<Point, Point>> clip_line(Range x, Range y, double a, double b, double c) {
  if (a == 0 && b == 0) {
    return std::nullopt;
  }
  // Where the line meets the four sides, kept when inside the side.
  std::vector<Point> hits;
  if (b != 0) {
    for (const double px : {x.lo, x.hi}) {
      const double py = -(a * px + c) / b;
      if (py >= y.lo && py <= y.hi) {
        hits.push_back({px, py});
      }
    }
  }
  if (a != 0) {
    for (const double py : {y.lo, y.hi}) {
      const double px = -(b * py + c) / a;
      if (px >= x.lo && px <= x.hi) {
        hits.push_back({px, py});
      }
    }
  }
  if (hits.size() < 2) {
    return std::nullopt;
  }
  // The two hits farthest apart (a line through a corner hits it twice).
  std::pair<Point, Point> best{hits[0], hits[1]};
  double best_length = -1;
  for (std::size_t i = 0; i < hits.size(); ++i) {
    for (std::size_t j = i + 1; j < hits.size(); ++j) {
      const double length = std::hypot(hits[i].x - hits[j].x, hits[i].y - hits[j].y);
      if (length > best_length) {
        best_length = length;
        best = {hits[i], hits[j]};
      }
    }
  }
  if (best_length <= 0) {
    return std::nullopt;
  }
  return best;
}

std::vector<Point> convex_hull(std::vector<Point> points) {
  std::sort(points.begin(), points.end(),
            [](Point a, Point b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  points.erase(std::unique(points.begin(), points.end(),
                           [](Point a, Point b) { return a.x == b.x && a.y == b.y; }),
               points.end());
  if (points.size() < 3) {
    return points;
  }
  auto turn = [](Point o, Point a, Point b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  };
  // Andrew's monotone chain: the lower hull, then the upper.
  std::vector<Point> hull;
  for (int pass = 0; pass < 2; ++pass) {
    const std::size_t start = hull.size();
    for (const Point& p : points) {
      while (hull.size() >= start + 2 && turn(hull[hull.size() - 2], hull.back(), p) <= 0) {
        hull.pop_back();
      }
      hull.push_back(p);
    }
    hull.pop_back();
    std::reverse(points.begin(), points.end());
  }
  return hull;
}

bool segment_crosses(Point p, Point q, const Box& box) {
  // Liang–Barsky: the part of the segment inside the box is t0 ... t1.
  double t0 = 0;
  double t1 = 1;
  const double dx = q.x - p.x;
  const double dy = q.y - p.y;
  const double sides[4][2] = {
      {-dx, p.x - box.x0}, {dx, box.x1 - p.x}, {-dy, p.y - box.y0}, {dy, box.y1 - p.y}};
  for (const auto& [d, room] : sides) {
    if (d == 0) {
      if (room < 0) {
        return false;
      }
      continue;
    }
    const double t = room / d;
    if (d < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) {
      return false;
    }
  }
  return true;
}

std::vector<double> spaced_apart(const std::vector<double>& wanted, double spacing, double lo,
                                 double hi) {
  // With z_i = wanted_i - i·spacing the places are q_i + i·spacing for the
  // non-decreasing q nearest z: pooled neighbours that would cross take
  // their mean (pool adjacent violators). The bounds, the same for every
  // q_i, clamp the pooled values.
  struct Pool {
    double sum;
    std::size_t count;
    double mean() const { return sum / static_cast<double>(count); }
  };
  std::vector<Pool> pools;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    pools.push_back({wanted[i] - static_cast<double>(i) * spacing, 1});
    while (pools.size() >= 2 && pools[pools.size() - 2].mean() >= pools.back().mean()) {
      pools[pools.size() - 2].sum += pools.back().sum;
      pools[pools.size() - 2].count += pools.back().count;
      pools.pop_back();
    }
  }
  const double top = wanted.empty() ? hi : hi - static_cast<double>(wanted.size() - 1) * spacing;
  std::vector<double> placed;
  for (const Pool& pool : pools) {
    const double q = std::clamp(pool.mean(), lo, std::max(lo, top));
    for (std::size_t j = 0; j < pool.count; ++j) {
      placed.push_back(q + static_cast<double>(placed.size()) * spacing);
    }
  }
  return placed;
}

}  // namespace trainers::plot
