#pragma once

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace trainers::plot {

// A closed interval of data values, lo < hi.
struct Range {
  double lo = 0;
  double hi = 1;
};

// Maps data values of `domain` onto pixels from `start` (at domain.lo) to
// `end` (at domain.hi); end < start gives an upward axis. A `logarithmic`
// scale maps the decimal logarithm of a value, its domain holding
// logarithms.
struct Scale {
  Range domain;
  double start = 0;
  double end = 1;
  bool logarithmic = false;
  double at(double value) const {
    const double v = logarithmic ? std::log10(value) : value;
    return start + (v - domain.lo) * (end - start) / (domain.hi - domain.lo);
  }
};

// Tick values inside `range`: the multiples of a step of 1, 2 or 5 times a
// power of ten, the smallest such step of at least `min_step` that gives at
// most `most` ticks.
std::vector<double> nice_ticks(Range range, int most, double min_step);

// The interval shown for data from `lo` to `hi` (lo <= hi): widened on both
// sides by `share` of its length, and by at least `least`.
Range padded(double lo, double hi, double share, double least);

struct Point {
  double x = 0;
  double y = 0;
};

// The part of the rectangle x × y where a·px + b·py + c > 0, as a polygon
// (empty when no part of it is); points on the line belong to the boundary.
std::vector<Point> clip_half_plane(Range x, Range y, double a, double b, double c);

// The area enclosed by `polygon`, its corners in order (either way round).
double polygon_area(const std::vector<Point>& polygon);

// The piece of the line a·px + b·py + c = 0 inside the rectangle x × y, or
// nothing when it misses the rectangle or a = b = 0.
std::optional<std::pair<Point, Point>> clip_line(Range x, Range y, double a, double b, double c);

// The convex hull of `points`, counter-clockwise, without repeats; fewer
// than three points for a point or a segment.
std::vector<Point> convex_hull(std::vector<Point> points);

// A rectangle in pixels, x0 <= x1 and y0 <= y1.
struct Box {
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;
  bool overlaps(const Box& other) const {
    return x0 < other.x1 && other.x0 < x1 && y0 < other.y1 && other.y0 < y1;
  }
  bool inside(const Box& frame) const {
    return x0 >= frame.x0 && x1 <= frame.x1 && y0 >= frame.y0 && y1 <= frame.y1;
  }
};

// Places for labels wanted at `wanted` (in order, lowest first) along one
// line, each at least `spacing` after the one before and all within
// `lo` ... `hi` (which must hold them): as near their wanted places as can
// be, the sum of the squared moves the least.
std::vector<double> spaced_apart(const std::vector<double>& wanted, double spacing, double lo,
                                 double hi);

// True when the segment from p to q passes through the box.
bool segment_crosses(Point p, Point q, const Box& box);

}  // namespace trainers::plot
