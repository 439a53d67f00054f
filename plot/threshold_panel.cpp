#include "plot/threshold_panel.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "plot/chart_geometry.h"
#include "plot/panel_patterns.h"
#include "plot/picture_axes.h"
#include "plot/picture_text.h"

namespace trainers::plot {
namespace {

// A point of the threshold's path and the epoch it stands for.
struct PathPoint {
  Point at;
  std::int64_t epoch = 0;
};

// Pieces of the threshold's path, broken where it leaves the view.
using PathRuns = std::vector<std::vector<PathPoint>>;

// The unit fires where w1·x1 + w2 > 0: on one side of -w2 / w1.
std::optional<double> threshold_of(const std::vector<double>& v) {
  if (v[0] == 0) {
    return std::nullopt;
  }
  return -v[1] / v[0];
}

// The data shown and its pixels, and the final threshold.
struct AxisView {
  Range x;
  Scale sx;
  std::optional<double> threshold;
  bool threshold_shown = false;
};

// The view: the patterns' inputs, the final threshold and those of the
// path, padded. A threshold more than two spans of the patterns away would
// squeeze them together and is left outside. A `fixed` view is kept.
AxisView axis_view(const Frame& frame, const PlotSet& plot_set, const TrainingRecord& record,
                   const std::optional<Range>& fixed) {
  double lo = 0;
  double hi = 1;
  for (int k = 1; k <= plot_set.set.pattern_count; ++k) {
    const double x = plot_set.patterns.pattern(k)[0];
    lo = k == 1 ? x : std::min(lo, x);
    hi = k == 1 ? x : std::max(hi, x);
  }
  AxisView view;
  view.threshold = record.epochs > 0 ? threshold_of(record.weights) : std::nullopt;
  const double span = std::max(hi - lo, 1.0);
  const double reach_lo = lo - 2 * span;
  const double reach_hi = hi + 2 * span;
  const auto within = [&](std::optional<double> t) {
    return t && *t >= reach_lo && *t <= reach_hi;
  };
  if (fixed) {
    view.x = *fixed;
    view.sx = Scale{view.x, frame.x, frame.right()};
    view.threshold_shown =
        view.threshold && *view.threshold >= fixed->lo && *view.threshold <= fixed->hi;
    return view;
  }
  view.threshold_shown = within(view.threshold);
  if (view.threshold_shown) {
    lo = std::min(lo, *view.threshold);
    hi = std::max(hi, *view.threshold);
  }
  for (const EpochColumn& column : record.history.columns()) {
    if (const std::optional<double> t = threshold_of(column.weights); within(t)) {
      lo = std::min(lo, *t);
      hi = std::max(hi, *t);
    }
  }
  view.x = padded(lo, hi, 0.15, 0.5);
  view.sx = Scale{view.x, frame.x, frame.right()};
  return view;
}

// The side where the final weights make the unit fire; returns the share
// of the view it covers.
double draw_fires(SvgFragment& svg, const Frame& frame, const AxisView& view,
                  const std::vector<double>& w) {
  double from = frame.x;
  double to = frame.right();
  bool fires = true;
  if (view.threshold) {
    const double t = std::clamp(view.sx.at(*view.threshold), frame.x, frame.right());
    (w[0] > 0 ? from : to) = t;
  } else {
    fires = w[1] > 0;
  }
  if (!(fires && to > from)) {
    return 0;
  }
  svg.element("rect", {{"id", "fires"},
                       {"x", from},
                       {"y", frame.y},
                       {"width", to - from},
                       {"height", frame.height},
                       {"fill", FIRES}});
  return (to - from) / frame.width;
}

// Adds the epochs of `column` to the ranges of `missed`, joining them to
// the last range where they follow it.
void add_missed(std::vector<EpochRange>& missed, const EpochColumn& column) {
  if (!missed.empty() && missed.back().last + 1 == column.first) {
    missed.back().last = column.last;
  } else {
    missed.push_back({column.first, column.last});
  }
}

// The threshold's path: one point per column, epoch 1 at the top, between
// the top of the frame and the axis at `row_y`. The epochs without a point,
// their threshold outside the view or without one (w1 = 0), are added to
// `outside` and `none`.
PathRuns threshold_path(const Frame& frame, double row_y, const AxisView& view,
                        const TrainingRecord& record, std::vector<EpochRange>& outside,
                        std::vector<EpochRange>& none) {
  const double path_top = frame.y + 30;
  const double path_bottom = row_y - 28;
  auto path_y = [&](std::int64_t epoch) {
    if (record.epochs <= 1) {
      return path_bottom;
    }
    return path_top + (path_bottom - path_top) * static_cast<double>(epoch - 1) /
                          static_cast<double>(record.epochs - 1);
  };
  PathRuns runs(1);  // broken where w1 = 0 or the threshold leaves the view
  for (const EpochColumn& column : record.history.columns()) {
    const std::optional<double> t = threshold_of(column.weights);
    if (!t || *t < view.x.lo || *t > view.x.hi) {
      add_missed(t ? outside : none, column);
      if (!runs.back().empty()) {
        runs.emplace_back();
      }
      continue;
    }
    runs.back().push_back({{view.sx.at(*t), path_y(column.last)}, column.last});
  }
  return runs;
}

std::size_t point_count(const PathRuns& runs) {
  std::size_t count = 0;
  for (const auto& run : runs) {
    count += run.size();
  }
  return count;
}

// The path's pieces, with a dot for each point while there are few columns
// and for a piece of one point.
void draw_path(SvgFragment& svg, const PathRuns& runs, std::size_t columns, LabelPlacer& placer) {
  svg.open_group("g", {{"id", "threshold-path"}, {"stroke", MUTED}, {"fill", MUTED}});
  for (const auto& run : runs) {
    if (run.size() > 1) {
      std::string points;
      for (const PathPoint& p : run) {
        points += join({points.empty() ? "" : " ", number_text(p.at.x), ",", number_text(p.at.y)});
      }
      svg.element("polyline", {{"points", points}, {"fill", "none"}, {"stroke-width", 1.4}});
    }
    for (std::size_t i = 0; i < run.size(); ++i) {
      const Point p = run[i].at;
      if (i + 1 < run.size()) {
        placer.avoid(p, run[i + 1].at);
      }
      if (columns <= 60 || run.size() == 1) {
        svg.element("circle", {{"cx", p.x}, {"cy", p.y}, {"r", 2.5}, {"stroke", "none"}});
      }
      placer.take({p.x - 3, p.y - 3, p.x + 3, p.y + 3});
    }
  }
  svg.close_group();
}

// The threshold, with its edge on the side of output 0 (where w1 > 0, the
// left): the threshold itself gives 0.
void draw_threshold_line(SvgFragment& svg, const Frame& frame, double x, double w1,
                         LabelPlacer& placer) {
  const double edge = w1 > 0 ? x - 2.2 : x + 2.2;
  svg.element("line", {{"id", "zero-side"},
                       {"x1", edge},
                       {"y1", frame.y},
                       {"x2", edge},
                       {"y2", frame.bottom()},
                       {"stroke", TARGET_0},
                       {"stroke-width", 2}});
  svg.element("line", {{"id", "threshold"},
                       {"x1", x},
                       {"y1", frame.y},
                       {"x2", x},
                       {"y2", frame.bottom()},
                       {"stroke", INK},
                       {"stroke-width", 2.2}});
  placer.avoid({x, frame.y}, {x, frame.bottom()}, true);
}

// Where the patterns stand on the axis at `row_y`: those with the same
// input one above the other.
std::vector<Point> stacked_places(const PlotSet& plot_set, const AxisView& view, double row_y) {
  std::map<double, int> stacked;
  std::vector<Point> places;
  for (int k = 1; k <= plot_set.set.pattern_count; ++k) {
    const double x = view.sx.at(plot_set.patterns.pattern(k)[0]);
    const int level = stacked[x]++;
    places.push_back({x, row_y - 20.0 * level});
  }
  return places;
}

// A set that no weights separate, on the axis: the span of the conflict's
// target-1 inputs just above the axis, that of its target-0 inputs just
// below.
bool draw_conflict_spans(SvgFragment& svg, const PlotSet& plot_set, const TrainingRecord& record,
                         std::span<const Point> places, double row_y) {
  if (record.ending != Ending::not_separable) {
    return false;
  }
  svg.open_group("g", {{"id", "conflict-hulls"}, {"stroke-width", 3}, {"stroke-opacity", 0.7}});
  for (const auto& [target, colour, offset] :
       {std::tuple{1, TARGET_1, -11.0}, std::tuple{0, TARGET_0, 11.0}}) {
    const std::vector<Point> ends =
        conflict_places(plot_set, record, static_cast<trainset::PatternValue>(target), places);
    if (ends.empty()) {
      continue;
    }
    const auto [lo, hi] =
        std::minmax_element(ends.begin(), ends.end(), [](Point a, Point b) { return a.x < b.x; });
    svg.element("line", {{"x1", lo->x - 4},
                         {"y1", row_y + offset},
                         {"x2", hi->x + 4},
                         {"y2", row_y + offset},
                         {"stroke", colour}});
  }
  svg.close_group();
  return true;
}

void label_threshold(SvgFragment& svg, const Frame& frame, double threshold, double x,
                     LabelPlacer& placer) {
  const std::string text = threshold_label(threshold);
  place_small_label(svg, placer, text,
                    {{x + 5, frame.y + 14, "start"},
                     {x - 5, frame.y + 14, "end"},
                     {x + 5, frame.bottom() - 6, "start"},
                     {x - 5, frame.bottom() - 6, "end"}});
}

// The first and the last point of the path, each named with its epoch where
// there is room.
void label_path_ends(SvgFragment& svg, const PathRuns& runs, LabelPlacer& placer) {
  svg.open_group("g", {{"id", "epoch-labels"}, {"fill", MUTED}, {"font-size", SMALL_SIZE}});
  const PathPoint* first = nullptr;
  const PathPoint* last = nullptr;
  for (const auto& run : runs) {
    for (const PathPoint& point : run) {
      first = first ? first : &point;
      last = &point;
    }
  }
  for (const PathPoint* end : {first, last}) {
    const Point* p = &end->at;
    const std::string text = epoch_label(end->epoch);
    if (const auto spot = placer.place(text, SMALL_SIZE,
                                       {{p->x + 7, p->y + 4, "start"},
                                        {p->x - 7, p->y + 4, "end"},
                                        {p->x, p->y - 8, "middle"},
                                        {p->x + 5, p->y - 7, "start"},
                                        {p->x - 5, p->y - 7, "end"},
                                        {p->x, p->y + 15, "middle"},
                                        {p->x + 5, p->y + 15, "start"},
                                        {p->x - 5, p->y + 15, "end"},
                                        {p->x + 12, p->y - 12, "start"},
                                        {p->x - 12, p->y - 12, "end"}},
                                       false)) {
      svg.text_element("text", {{"x", spot->x}, {"y", spot->y}, {"text-anchor", spot->anchor}},
                       text);
    }
  }
  svg.close_group();
}

}  // namespace

Legend draw_threshold_panel(SvgFragment& svg, const Frame& frame, const PlotSet& plot_set,
                            const TrainingRecord& record, const std::optional<Range>& fixed) {
  const AxisView view = axis_view(frame, plot_set, record, fixed);
  const double row_y = frame.bottom() - 34;  // the axis the patterns stand on
  // The epochs of the threshold's path, from the top down.
  std::vector<double> epoch_ticks;
  Scale epoch_scale{{0, 1}, 0, 1};
  if (record.epochs > 1) {
    epoch_scale = Scale{{1, static_cast<double>(record.epochs)}, frame.y + 30, row_y - 28};
    epoch_ticks = nice_ticks({1, static_cast<double>(record.epochs)}, 4, 1);
  }
  draw_axes(svg, frame, view.sx, nice_ticks(view.x, 7, 1), "x1 (the input)", epoch_scale,
            epoch_ticks, record.epochs > 1 ? "epoch (path, down)" : "");

  LabelPlacer placer(frame);
  ThresholdDrawn drawn{.threshold = view.threshold, .threshold_shown = view.threshold_shown};
  if (record.epochs > 0) {
    drawn.fires_share = draw_fires(svg, frame, view, record.weights);
  }
  svg.element(
      "line",
      {{"x1", frame.x}, {"y1", row_y}, {"x2", frame.right()}, {"y2", row_y}, {"stroke", MUTED}});

  const auto& columns = record.history.columns();
  const PathRuns runs =
      threshold_path(frame, row_y, view, record, drawn.path_outside, drawn.path_none);
  drawn.path = point_count(runs) > 1;
  if (drawn.path) {
    draw_path(svg, runs, columns.size(), placer);
  }
  const double threshold_x = view.threshold_shown ? view.sx.at(*view.threshold) : 0;
  if (view.threshold_shown) {
    draw_threshold_line(svg, frame, threshold_x, record.weights[0], placer);
  }

  const std::vector<Point> places = stacked_places(plot_set, view, row_y);
  drawn.spans = draw_conflict_spans(svg, plot_set, record, places, row_y);
  const PatternsDrawn patterns = draw_patterns(svg, plot_set, record, placer, places);
  drawn.left_out = patterns.left_out;
  drawn.outside_view = patterns.outside_view;
  drawn.on_line = patterns.on_line;
  drawn.clash = patterns.clash;
  for (std::size_t i = 1; i < places.size(); ++i) {
    drawn.shared = drawn.shared || places[i].y != row_y;
  }
  if (view.threshold_shown) {
    label_threshold(svg, frame, *view.threshold, threshold_x, placer);
  }
  if (drawn.path) {
    label_path_ends(svg, runs, placer);
  }
  return threshold_legend(plot_set, record, drawn);
}

}  // namespace trainers::plot
