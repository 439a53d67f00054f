#include "plot/plane_panel.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "plot/chart_geometry.h"
#include "plot/panel_patterns.h"
#include "plot/picture_axes.h"
#include "plot/picture_text.h"
#include "plot/step_table.h"

namespace trainers::plot {
namespace {

// The epochs' faded lines are labelled with their epoch while there are few.
constexpr std::size_t MOST_EPOCH_LABELS = 12;
constexpr std::size_t MOST_FADED = 60;

// End-of-epoch weights, each with its epoch.
using EpochWeights = std::vector<std::pair<std::int64_t, const std::vector<double>*>>;

// A line's epoch and its piece inside the view, in pixels.
using EpochSegments = std::vector<std::pair<std::int64_t, std::pair<Point, Point>>>;

// End-of-epoch weights to draw faded: at most `most` of the columns before
// the last epoch, spread evenly, oldest first, each with its epoch.
EpochWeights earlier_weights(const TrainingRecord& record, std::size_t most,
                             std::size_t& candidate_count) {
  // A line that is the final one (its weights a positive multiple of the
  // final weights) would only hide under it.
  auto same_line = [&](const std::vector<double>& v) {
    const std::vector<double>& w = record.weights;
    double dot = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
      for (std::size_t j = i + 1; j < w.size(); ++j) {
        if (v[i] * w[j] != v[j] * w[i]) {
          return false;
        }
      }
      dot += v[i] * w[i];
    }
    return dot > 0;
  };
  std::vector<const EpochColumn*> candidates;
  for (const EpochColumn& column : record.history.columns()) {
    if (column.last < record.epochs && !same_line(column.weights)) {
      candidates.push_back(&column);
    }
  }
  EpochWeights chosen;
  candidate_count = candidates.size();
  const std::size_t count = std::min(most, candidates.size());
  for (std::size_t i = 0; i < count; ++i) {
    // Evenly spread, always ending with the newest.
    const std::size_t at = candidates.size() - 1 - (count - 1 - i) * candidates.size() / count;
    chosen.emplace_back(candidates[at]->last, &candidates[at]->weights);
  }
  return chosen;
}

// The data shown and its pixels.
struct PlaneView {
  Range x;
  Range y;
  Scale sx;
  Scale sy;
  Point pixel(Point p) const { return {sx.at(p.x), sy.at(p.y)}; }
};

// Widens lo ... hi to show the lines that pass near the patterns: for each
// line drawn, its point nearest the patterns' centre, when that lies within
// one span of them on every side.
void widen_to_lines(double (&lo)[2], double (&hi)[2], const TrainingRecord& record,
                    const EpochWeights& earlier) {
  const double cx = (lo[0] + hi[0]) / 2;
  const double cy = (lo[1] + hi[1]) / 2;
  const double span_x = std::max(hi[0] - lo[0], 1.0);
  const double span_y = std::max(hi[1] - lo[1], 1.0);
  const double reach[2][2] = {{lo[0] - span_x, hi[0] + span_x}, {lo[1] - span_y, hi[1] + span_y}};
  std::vector<const std::vector<double>*> lines;
  for (const auto& line : earlier) {
    lines.push_back(line.second);
  }
  if (record.epochs > 0) {
    lines.push_back(&record.weights);
  }
  for (const std::vector<double>* line : lines) {
    const auto& v = *line;
    const double norm = v[0] * v[0] + v[1] * v[1];
    if (norm == 0) {
      continue;
    }
    const double f = (v[0] * cx + v[1] * cy + v[2]) / norm;
    const double near[2] = {cx - f * v[0], cy - f * v[1]};
    if (near[0] >= reach[0][0] && near[0] <= reach[0][1] && near[1] >= reach[1][0] &&
        near[1] <= reach[1][1]) {
      for (int i = 0; i < 2; ++i) {
        lo[i] = std::min(lo[i], near[i]);
        hi[i] = std::max(hi[i], near[i]);
      }
    }
  }
}

// The view: the patterns and the lines near them, padded, or the ranges
// asked for.
PlaneView plane_view(const Frame& frame, const PlotSet& plot_set, const TrainingRecord& record,
                     const EpochWeights& earlier, const std::optional<Range>& view_x,
                     const std::optional<Range>& view_y) {
  if (view_x && view_y) {
    return {*view_x, *view_y, Scale{*view_x, frame.x, frame.right()},
            Scale{*view_y, frame.bottom(), frame.y}};
  }
  double lo[2] = {0, 0};
  double hi[2] = {1, 1};
  for (int k = 1; k <= plot_set.set.pattern_count; ++k) {
    const auto x = plot_set.patterns.pattern(k);
    for (int i = 0; i < 2; ++i) {
      lo[i] = k == 1 ? x[i] : std::min(lo[i], static_cast<double>(x[i]));
      hi[i] = k == 1 ? x[i] : std::max(hi[i], static_cast<double>(x[i]));
    }
  }
  widen_to_lines(lo, hi, record, earlier);
  const Range xr = padded(lo[0], hi[0], 0.15, 0.5);
  const Range yr = padded(lo[1], hi[1], 0.15, 0.5);
  return {xr, yr, Scale{xr, frame.x, frame.right()}, Scale{yr, frame.bottom(), frame.y}};
}

// The side where the final weights make the unit fire; returns the share
// of the view it covers.
double draw_fires(SvgFragment& svg, const PlaneView& view, const std::vector<double>& w) {
  const std::vector<Point> fires = clip_half_plane(view.x, view.y, w[0], w[1], w[2]);
  const double share = polygon_area(fires) / ((view.x.hi - view.x.lo) * (view.y.hi - view.y.lo));
  if (!fires.empty()) {
    std::string points;
    for (const Point& p : fires) {
      const Point q = view.pixel(p);
      points += join({points.empty() ? "" : " ", number_text(q.x), ",", number_text(q.y)});
    }
    svg.element("polygon", {{"id", "fires"}, {"points", points}, {"fill", FIRES}});
  }
  return share;
}

// The lines after earlier epochs, older ones fainter; returns those drawn
// and adds the epochs whose line misses the view to `unseen`.
EpochSegments draw_earlier_lines(SvgFragment& svg, const PlaneView& view,
                                 const EpochWeights& earlier, LabelPlacer& placer,
                                 std::vector<std::int64_t>& unseen) {
  EpochSegments faded;
  for (const auto& [epoch, weights] : earlier) {
    const auto& v = *weights;
    if (const auto segment = clip_line(view.x, view.y, v[0], v[1], v[2])) {
      faded.push_back({epoch, {view.pixel(segment->first), view.pixel(segment->second)}});
    } else {
      unseen.push_back(epoch);
    }
  }
  if (faded.empty()) {
    return faded;
  }
  svg.open_group("g", {{"id", "earlier-lines"},
                       {"stroke", MUTED},
                       {"stroke-width", 1.4},
                       {"stroke-dasharray", EARLIER_DASH}});
  // A few are numbered, older ones fainter; beyond, fading cannot be read,
  // and each line takes its epoch's colour on a sequential scale.
  const bool coloured = faded.size() > MOST_EPOCH_LABELS;
  for (std::size_t i = 0; i < faded.size(); ++i) {
    const auto& [p, q] = faded[i].second;
    if (coloured) {
      svg.element("line", {{"x1", p.x},
                           {"y1", p.y},
                           {"x2", q.x},
                           {"y2", q.y},
                           {"stroke", sequential_colour(static_cast<double>(i) /
                                                        static_cast<double>(faded.size() - 1))}});
    } else {
      const double opacity =
          0.2 + 0.4 * static_cast<double>(i + 1) / static_cast<double>(faded.size());
      svg.element(
          "line",
          {{"x1", p.x}, {"y1", p.y}, {"x2", q.x}, {"y2", q.y}, {"stroke-opacity", opacity}});
    }
    placer.avoid(p, q);
  }
  svg.close_group();
  return faded;
}

// The line of the final weights; false when it misses the view.
bool draw_final_line(SvgFragment& svg, const PlaneView& view, const std::vector<double>& w,
                     LabelPlacer& placer) {
  const auto segment = clip_line(view.x, view.y, w[0], w[1], w[2]);
  if (!segment) {
    return false;
  }
  const Point p = view.pixel(segment->first);
  const Point q = view.pixel(segment->second);
  // The edge on the side of output 0: the line belongs to that side. The
  // unit fires along the gradient of w·x, which in pixels is (w1 / kx,
  // w2 / ky) for the scales' pixels per unit kx and ky.
  const double kx = (view.sx.end - view.sx.start) / (view.x.hi - view.x.lo);
  const double ky = (view.sy.end - view.sy.start) / (view.y.hi - view.y.lo);
  const double gx = w[0] / kx;
  const double gy = w[1] / ky;
  const double length = std::hypot(gx, gy);
  const double ox = -gx / length * 2.2;
  const double oy = -gy / length * 2.2;
  svg.element("line", {{"id", "zero-side"},
                       {"x1", p.x + ox},
                       {"y1", p.y + oy},
                       {"x2", q.x + ox},
                       {"y2", q.y + oy},
                       {"stroke", TARGET_0},
                       {"stroke-width", 2}});
  svg.element("line", {{"id", "final-line"},
                       {"x1", p.x},
                       {"y1", p.y},
                       {"x2", q.x},
                       {"y2", q.y},
                       {"stroke", INK},
                       {"stroke-width", 2.2}});
  placer.avoid(p, q, true);
  return true;
}

// A set that no weights separate: the hull of its conflict's target-1
// patterns and that of its target-0 patterns, which always meet. True when
// either is more than a point (a point is its ring); `areas` tells whether
// either is an area rather than a segment.
bool draw_conflict_hulls(SvgFragment& svg, const PlotSet& plot_set, const TrainingRecord& record,
                         std::span<const Point> places, bool& areas) {
  if (record.ending != Ending::not_separable) {
    return false;
  }
  bool drawn = false;
  svg.open_group("g", {{"id", "conflict-hulls"}, {"stroke-width", 2}});
  for (const auto& [target, colour] : {std::pair{1, TARGET_1}, std::pair{0, TARGET_0}}) {
    const std::vector<Point> hull = convex_hull(
        conflict_places(plot_set, record, static_cast<trainset::PatternValue>(target), places));
    std::string points;
    for (const Point& p : hull) {
      points += join({points.empty() ? "" : " ", number_text(p.x), ",", number_text(p.y)});
    }
    if (hull.size() >= 3) {
      areas = true;
      svg.element("polygon", {{"points", points},
                              {"fill", colour},
                              {"fill-opacity", 0.12},
                              {"stroke", colour},
                              {"stroke-opacity", 0.7},
                              {"stroke-dasharray", "6 3"}});
    } else if (hull.size() == 2) {
      svg.element("polyline", {{"points", points},
                               {"fill", "none"},
                               {"stroke", colour},
                               {"stroke-opacity", 0.7},
                               {"stroke-dasharray", "6 3"}});
    }
    drawn = drawn || hull.size() >= 2;
  }
  svg.close_group();
  return drawn;
}

// The patterns corrected in each epoch of a run of at most MOST_TOLD_STEPS
// steps, by epoch, as a label names them: "B C", "A B C +2"; none for a
// longer run.
constexpr std::int64_t MOST_TOLD_STEPS = 300;
std::map<std::int64_t, std::string> corrected_by_epoch(const PlotSet& plot_set,
                                                       const TrainingRecord& record) {
  std::map<std::int64_t, std::string> told;
  if (record.epochs * plot_set.set.pattern_count > MOST_TOLD_STEPS) {
    return told;
  }
  std::map<std::int64_t, std::vector<int>> corrected;
  for (const TrainingStep& step : training_steps(plot_set, record.rule, record.epochs)) {
    if (step.changed) {
      corrected[step.epoch].push_back(step.pattern);
    }
  }
  for (const auto& [epoch, ks] : corrected) {
    std::string text;
    for (std::size_t i = 0; i < ks.size() && i < 3; ++i) {
      text += join(
          {i > 0 ? " " : "", shown_bytes(plot_set.labels[static_cast<std::size_t>(ks[i] - 1)], 4)});
    }
    if (ks.size() > 3) {
      text += join({" +", std::to_string(ks.size() - 3)});
    }
    told[epoch] = text;
  }
  return told;
}

// Epoch numbers at the inner end of the faded lines, where there is room,
// each with the patterns whose corrections moved the line there when
// `corrected` names them (and the label finds room).
// True when a label names corrections.
bool label_earlier_lines(SvgFragment& svg, const EpochSegments& faded, LabelPlacer& placer,
                         const std::map<std::int64_t, std::string>& corrected) {
  bool told = false;
  svg.open_group("g", {{"id", "epoch-labels"}, {"fill", MUTED}, {"font-size", SMALL_SIZE}});
  for (const auto& [epoch, segment] : faded) {
    const auto& [p, q] = segment;
    const double length = std::hypot(q.x - p.x, q.y - p.y);
    std::vector<LabelPlacer::Spot> spots;
    for (const double along : {14.0, 30.0, 50.0}) {
      for (const auto& [from, to] : {std::pair{p, q}, std::pair{q, p}}) {
        if (along * 2 > length) {
          continue;
        }
        const double x = from.x + (to.x - from.x) * along / length;
        const double y = from.y + (to.y - from.y) * along / length;
        spots.push_back({x + 4, y - 4, "start"});
        spots.push_back({x - 4, y + 12, "end"});
      }
    }
    std::vector<std::string> texts;
    if (const auto it = corrected.find(epoch); it != corrected.end()) {
      texts.push_back(join({std::to_string(epoch), ": ", it->second}));
    }
    texts.push_back(std::to_string(epoch));
    for (const std::string& text : texts) {
      if (const auto spot = placer.place(text, SMALL_SIZE, spots, false)) {
        svg.text_element("text", {{"x", spot->x}, {"y", spot->y}, {"text-anchor", spot->anchor}},
                         text);
        told = told || (texts.size() == 2 && &text == &texts.front());
        break;
      }
    }
  }
  svg.close_group();
  return told;
}

// The lines and the side where the unit fires, clipped to the frame.
EpochSegments draw_lines(SvgFragment& svg, const Frame& frame, const PlaneView& view,
                         const TrainingRecord& record, const EpochWeights& earlier,
                         LabelPlacer& placer, PlaneDrawn& drawn) {
  svg.open_group("clipPath", {{"id", "plane-clip"}});
  svg.element("rect",
              {{"x", frame.x}, {"y", frame.y}, {"width", frame.width}, {"height", frame.height}});
  svg.close_group();
  svg.open_group("g", {{"clip-path", "url(#plane-clip)"}});
  const bool trained = record.epochs > 0;
  if (trained) {
    drawn.fires_share = draw_fires(svg, view, record.weights);
  }
  EpochSegments faded = draw_earlier_lines(svg, view, earlier, placer, drawn.unseen);
  if (trained) {
    drawn.final_line = draw_final_line(svg, view, record.weights, placer);
  }
  svg.close_group();
  return faded;
}

}  // namespace

Legend draw_plane_panel(SvgFragment& svg, const Frame& frame, const PlotSet& plot_set,
                        const TrainingRecord& record, const std::optional<Range>& view_x,
                        const std::optional<Range>& view_y) {
  std::size_t candidates = 0;
  const EpochWeights earlier = earlier_weights(record, MOST_FADED, candidates);
  const PlaneView view = plane_view(frame, plot_set, record, earlier, view_x, view_y);
  draw_axes(svg, frame, view.sx, nice_ticks(view.x, 6, 1), "x1 (first input)", view.sy,
            nice_ticks(view.y, 6, 1), "x2 (second input)");

  LabelPlacer placer(frame);
  PlaneDrawn drawn;
  const EpochSegments faded = draw_lines(svg, frame, view, record, earlier, placer, drawn);

  std::vector<Point> places;
  for (int k = 1; k <= plot_set.set.pattern_count; ++k) {
    const auto x = plot_set.patterns.pattern(k);
    places.push_back(view.pixel({static_cast<double>(x[0]), static_cast<double>(x[1])}));
  }
  // Hulls may reach beyond a view asked for: clipped to it as the lines are.
  if (view_x) {
    svg.open_group("g", {{"clip-path", "url(#plane-clip)"}});
  }
  drawn.hulls = draw_conflict_hulls(svg, plot_set, record, places, drawn.hull_areas);
  if (view_x) {
    svg.close_group();
  }
  const PatternsDrawn patterns = draw_patterns(svg, plot_set, record, placer, places);
  drawn.left_out = patterns.left_out;
  drawn.outside_view = patterns.outside_view;
  drawn.on_line = patterns.on_line;
  drawn.shared = patterns.shared;
  drawn.clash = patterns.clash;
  if (!faded.empty() && faded.size() <= MOST_EPOCH_LABELS) {
    drawn.corrections_told =
        label_earlier_lines(svg, faded, placer, corrected_by_epoch(plot_set, record));
  }

  drawn.earlier_lines = faded.size();
  drawn.earlier_candidates = candidates;
  if (!faded.empty()) {
    drawn.earlier_first = faded.front().first;
    drawn.earlier_last = faded.back().first;
  }
  drawn.numbered = faded.size() <= MOST_EPOCH_LABELS;
  drawn.unseen_listed = earlier.size() <= MOST_EPOCH_LABELS;
  return plane_legend(plot_set, record, drawn);
}

}  // namespace trainers::plot
