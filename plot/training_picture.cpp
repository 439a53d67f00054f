#include "plot/training_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "plot/chart_geometry.h"
#include "plot/picture_axes.h"
#include "plot/picture_legend.h"
#include "plot/picture_parts.h"
#include "plot/svg_document.h"
#include "trainset/separability.h"

namespace plot {
namespace {

using trainset::PatternValue;

std::string plural(std::int64_t count, std::string_view one, std::string_view many) {
  return join({std::to_string(count), " ", count == 1 ? one : many});
}

// "1, 2, 3 and 4".
template <typename Number>
std::string number_list(const std::vector<Number>& numbers) {
  std::string text;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) {
      text += i + 1 == numbers.size() ? " and " : ", ";
    }
    text += std::to_string(numbers[i]);
  }
  return text;
}

std::string_view mistakes_word(Rule rule) {
  return rule == Rule::delta ? "errors" : "corrections";
}

// A label of pattern k as the picture shows it: "A (1)", and with its
// target when that is neither 0 nor 1: "B (2), target 2".
std::string pattern_name(const PlotSet& plot_set, int k) {
  const std::string label = shown_bytes(plot_set.labels[static_cast<std::size_t>(k - 1)], 8);
  const trainset::PatternValue target = plot_set.set.target(k);
  if (target != 0 && target != 1) {
    return join({label, " (", std::to_string(k), "), target ", std::to_string(target)});
  }
  return join({label, " (", std::to_string(k), ")"});
}

// End-of-epoch weights to draw faded: at most `most` of the columns before
// the last epoch, spread evenly, oldest first, each with its epoch.
std::vector<std::pair<std::int64_t, const std::vector<double>*>> earlier_weights(
    const TrainingRecord& record, std::size_t most) {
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
  std::vector<std::pair<std::int64_t, const std::vector<double>*>> chosen;
  const std::size_t count = std::min(most, candidates.size());
  for (std::size_t i = 0; i < count; ++i) {
    // Evenly spread, always ending with the newest.
    const std::size_t at = candidates.size() - 1 - (count - 1 - i) * candidates.size() / count;
    chosen.emplace_back(candidates[at]->last, &candidates[at]->weights);
  }
  return chosen;
}

// The epoch after which the weights were those at the end already, when
// every epoch has its own column and that is before the last epoch.
std::optional<std::int64_t> final_weights_since(const TrainingRecord& record) {
  const auto& columns = record.history.columns();
  if (record.history.width() != 1 || columns.empty()) {
    return std::nullopt;
  }
  std::size_t since = columns.size() - 1;
  while (since > 0 && columns[since - 1].weights == record.weights) {
    --since;
  }
  if (columns[since].last == record.epochs) {
    return std::nullopt;
  }
  return columns[since].last;
}

// What the legend calls the final line or threshold.
std::string final_line_text(const TrainingRecord& record, std::string_view what) {
  if (const std::optional<std::int64_t> since = final_weights_since(record)) {
    return join({"the final ", what, ", reached in epoch ", std::to_string(*since)});
  }
  return join({"the ", what, " after the last epoch (", std::to_string(record.epochs), ")"});
}

// The legend's line on the shaded side, for the share of the view it covers.
LegendLine fires_line(double share) {
  if (share <= 0) {
    return {LegendLine::Symbol::none, "the unit fires nowhere in view (output 0)"};
  }
  if (share >= 1 - 1e-9) {
    return {LegendLine::Symbol::fires, "the unit fires everywhere in view (output 1)"};
  }
  return {LegendLine::Symbol::fires, "where the unit fires (output 1)"};
}

// Why an empty chart is empty.
std::vector<std::string> not_started_note(const PlotSet& plot_set, const TrainingRecord& record) {
  if (record.ending == Ending::not_separable) {
    // The patterns are ringed where they are drawn: with one or two inputs.
    const int n = plot_set.set.n;
    return {"no epoch was run:", n == 2 || n == 3 ? "no weights separate the ringed patterns"
                                                  : "no weights separate the patterns named above"};
  }
  if (record.ending == Ending::unreachable_target) {
    return {"no epoch was run:", join({"the unit can never give the target ",
                                       std::to_string(plot_set.set.target(record.unreachable))})};
  }
  return {"no epoch was run"};
}

// The patterns to ring: those the outcome names.
std::vector<int> named_patterns(const TrainingRecord& record) {
  if (record.ending == Ending::not_separable) {
    return record.conflict;
  }
  if (record.ending == Ending::unreachable_target) {
    return {record.unreachable};
  }
  return {};
}

// What the legend says about the markers in use.
void add_marker_lines(Legend& legend, const PlotSet& plot_set, const TrainingRecord& record) {
  bool seen[3] = {false, false, false};
  for (int k = 1; k <= plot_set.set.pattern_count; ++k) {
    seen[static_cast<int>(marker_of(plot_set.set.target(k)))] = true;
  }
  if (seen[0]) {
    legend.push_back({LegendLine::Symbol::target_1, "target 1"});
  }
  if (seen[1]) {
    legend.push_back({LegendLine::Symbol::target_0, "target 0"});
  }
  if (seen[2]) {
    legend.push_back(
        {LegendLine::Symbol::other_target, record.rule == Rule::perceptron
                                               ? "another target (never corrected)"
                                               : "another target (the unit gives only 0 or 1)"});
  }
}

void add_ring_line(Legend& legend, const TrainingRecord& record) {
  if (record.ending == Ending::not_separable) {
    legend.push_back({LegendLine::Symbol::ring, "the patterns no weights separate"});
  } else if (record.ending == Ending::unreachable_target) {
    legend.push_back({LegendLine::Symbol::ring, "the target the unit can never give"});
  }
}

// The convex hull of `points`, counter-clockwise, without repeats; fewer
// than three points for a point or a segment.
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

// The places of the conflict's patterns of target `target`.
template <typename Place>
std::vector<Point> conflict_places(const PlotSet& plot_set, const TrainingRecord& record,
                                   trainset::PatternValue target, Place place) {
  std::vector<Point> places;
  for (const int k : record.conflict) {
    if (plot_set.set.target(k) == target) {
      places.push_back(place(k));
    }
  }
  return places;
}

// A set that no weights separate, in the plane: the hull of its conflict's
// target-1 patterns and that of its target-0 patterns, which always meet.
// True when either is more than a point (a point is its ring).
template <typename Place>
bool draw_conflict_hulls(SvgFragment& svg, const PlotSet& plot_set, const TrainingRecord& record,
                         Place place) {
  if (record.ending != Ending::not_separable) {
    return false;
  }
  bool drawn = false;
  svg.open_group("g", {{"id", "conflict-hulls"}, {"stroke-width", 2}});
  for (const auto& [target, colour] : {std::pair{1, TARGET_1}, std::pair{0, TARGET_0}}) {
    const std::vector<Point> hull = convex_hull(
        conflict_places(plot_set, record, static_cast<trainset::PatternValue>(target), place));
    std::string points;
    for (const Point& p : hull) {
      points += join({points.empty() ? "" : " ", number_text(p.x), ",", number_text(p.y)});
    }
    if (hull.size() >= 3) {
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

// The same on one input's axis: the span of the conflict's target-1 inputs
// just above the axis, that of its target-0 inputs just below.
template <typename Place>
bool draw_conflict_spans(SvgFragment& svg, const PlotSet& plot_set, const TrainingRecord& record,
                         Place place, double row_y) {
  if (record.ending != Ending::not_separable) {
    return false;
  }
  svg.open_group("g", {{"id", "conflict-hulls"}, {"stroke-width", 3}, {"stroke-opacity", 0.7}});
  for (const auto& [target, colour, offset] :
       {std::tuple{1, TARGET_1, -11.0}, std::tuple{0, TARGET_0, 11.0}}) {
    const std::vector<Point> places =
        conflict_places(plot_set, record, static_cast<trainset::PatternValue>(target), place);
    if (places.empty()) {
      continue;
    }
    const auto [lo, hi] = std::minmax_element(places.begin(), places.end(),
                                              [](Point a, Point b) { return a.x < b.x; });
    svg.element("line", {{"x1", lo->x - 4},
                         {"y1", row_y + offset},
                         {"x2", hi->x + 4},
                         {"y2", row_y + offset},
                         {"stroke", colour}});
  }
  svg.close_group();
  return true;
}

void add_left_out_line(Legend& legend, int left_out) {
  if (left_out > 0) {
    legend.push_back({LegendLine::Symbol::none,
                      join({plural(left_out, "label", "labels"), " left out for lack of room"})});
  }
}

// Draws the patterns, grouped by place, with rings and labels. `place`
// gives a pattern's pixel position. Returns how many labels found no room.
template <typename Place>
int draw_patterns(SvgFragment& svg, const PlotSet& plot_set, const TrainingRecord& record,
                  LabelPlacer& placer, Place place) {
  const int count = plot_set.set.pattern_count;
  // Patterns at the same place share one label, in text order.
  std::map<std::pair<double, double>, std::vector<int>> at_place;
  std::vector<std::pair<double, double>> order;
  for (int k = 1; k <= count; ++k) {
    const Point p = place(k);
    auto [it, fresh] = at_place.try_emplace({p.x, p.y});
    if (fresh) {
      order.push_back({p.x, p.y});
    }
    it->second.push_back(k);
  }
  const std::vector<int> ringed = named_patterns(record);
  // Markers shrink where many patterns crowd the plane.
  const double scale = count > 60 ? 0.7 : 1.0;
  for (const auto& key : order) {
    const auto [x, y] = key;
    placer.take({x - 8 * scale, y - 8 * scale, x + 8 * scale, y + 8 * scale});
    for (const int k : at_place[key]) {
      if (std::find(ringed.begin(), ringed.end(), k) != ringed.end()) {
        placer.take({x - 13 * scale, y - 13 * scale, x + 13 * scale, y + 13 * scale});
      }
    }
  }
  svg.open_group("g", {{"id", "patterns"}});
  // Hollow squares first, so a filled circle at the same place shows inside.
  for (const Marker marker : {Marker::target_0, Marker::other, Marker::target_1}) {
    for (const auto& key : order) {
      for (const int k : at_place[key]) {
        if (marker_of(plot_set.set.target(k)) == marker) {
          draw_marker(svg, marker, key.first, key.second, scale);
          break;
        }
      }
    }
  }
  for (const auto& key : order) {
    for (const int k : at_place[key]) {
      if (std::find(ringed.begin(), ringed.end(), k) != ringed.end()) {
        draw_ring(svg, key.first, key.second, scale);
        break;
      }
    }
  }
  svg.close_group();

  // Labels only while they can be read: beyond this, they would cover the plane.
  constexpr std::size_t MOST_LABELS = 48;
  int left_out = 0;
  svg.open_group("g", {{"id", "labels"}, {"fill", INK}, {"font-size", SMALL_SIZE}});
  for (const auto& key : order) {
    const std::vector<int>& ks = at_place[key];
    if (order.size() > MOST_LABELS) {
      left_out += static_cast<int>(ks.size());
      continue;
    }
    std::string text;
    for (std::size_t i = 0; i < ks.size() && i < 3; ++i) {
      text += (i > 0 ? ", " : "") + pattern_name(plot_set, ks[i]);
    }
    if (ks.size() > 3) {
      text += join({" +", std::to_string(ks.size() - 3)});
    }
    const auto spot = placer.place(text, SMALL_SIZE, spots_around(key.first, key.second));
    if (!spot) {
      left_out += static_cast<int>(ks.size());
      continue;
    }
    svg.text_element("text", {{"x", spot->x}, {"y", spot->y}, {"text-anchor", spot->anchor}}, text);
  }
  svg.close_group();
  return left_out;
}

// The epochs' faded lines are labelled with their epoch while there are few.
constexpr std::size_t MOST_EPOCH_LABELS = 12;
constexpr std::size_t MOST_FADED = 60;

// Two inputs: the plane x1 × x2 with the patterns, the separating lines and
// the side where the unit fires.
Legend draw_plane(SvgFragment& svg, const Frame& frame, const PlotSet& plot_set,
                  const TrainingRecord& record) {
  Legend legend;
  const int count = plot_set.set.pattern_count;
  double lo[2] = {0, 0};
  double hi[2] = {1, 1};
  for (int k = 1; k <= count; ++k) {
    const auto x = plot_set.pattern(k);
    for (int i = 0; i < 2; ++i) {
      lo[i] = k == 1 ? x[i] : std::min(lo[i], static_cast<double>(x[i]));
      hi[i] = k == 1 ? x[i] : std::max(hi[i], static_cast<double>(x[i]));
    }
  }
  // The view grows to show the lines that pass near the patterns: for each
  // line drawn, its point nearest the patterns' centre, when that lies
  // within one span of them on every side.
  const auto earlier = earlier_weights(record, MOST_FADED);
  {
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
  const Range xr = padded(lo[0], hi[0], 0.15, 0.5);
  const Range yr = padded(lo[1], hi[1], 0.15, 0.5);
  const Scale sx{xr, frame.x, frame.right()};
  const Scale sy{yr, frame.bottom(), frame.y};
  auto pixel = [&](Point p) { return Point{sx.at(p.x), sy.at(p.y)}; };

  draw_axes(svg, frame, sx, nice_ticks(xr, 6, 1), "x1 (first input)", sy, nice_ticks(yr, 6, 1),
            "x2 (second input)");

  LabelPlacer placer(frame);
  svg.open_group("clipPath", {{"id", "plane-clip"}});
  svg.element("rect",
              {{"x", frame.x}, {"y", frame.y}, {"width", frame.width}, {"height", frame.height}});
  svg.close_group();
  svg.open_group("g", {{"clip-path", "url(#plane-clip)"}});

  const std::vector<double>& w = record.weights;
  const bool trained = record.epochs > 0;
  double fires_share = 0;  // of the view
  if (trained) {
    const std::vector<Point> fires = clip_half_plane(xr, yr, w[0], w[1], w[2]);
    fires_share = polygon_area(fires) / ((xr.hi - xr.lo) * (yr.hi - yr.lo));
    if (!fires.empty()) {
      std::string points;
      for (const Point& p : fires) {
        const Point q = pixel(p);
        points += join({points.empty() ? "" : " ", number_text(q.x), ",", number_text(q.y)});
      }
      svg.element("polygon", {{"id", "fires"}, {"points", points}, {"fill", FIRES}});
    }
  }
  // The lines after earlier epochs, older ones fainter.
  std::vector<std::pair<std::int64_t, std::pair<Point, Point>>> faded;
  std::vector<std::int64_t> unseen;  // epochs whose line misses the view
  for (const auto& [epoch, weights] : earlier) {
    const auto& v = *weights;
    if (const auto segment = clip_line(xr, yr, v[0], v[1], v[2])) {
      faded.push_back({epoch, {pixel(segment->first), pixel(segment->second)}});
    } else {
      unseen.push_back(epoch);
    }
  }
  if (!faded.empty()) {
    svg.open_group("g", {{"id", "earlier-lines"},
                         {"stroke", MUTED},
                         {"stroke-width", 1.4},
                         {"stroke-dasharray", EARLIER_DASH}});
    for (std::size_t i = 0; i < faded.size(); ++i) {
      const double opacity =
          0.2 + 0.4 * static_cast<double>(i + 1) / static_cast<double>(faded.size());
      const auto& [p, q] = faded[i].second;
      svg.element(
          "line",
          {{"x1", p.x}, {"y1", p.y}, {"x2", q.x}, {"y2", q.y}, {"stroke-opacity", opacity}});
      placer.avoid(p, q);
    }
    svg.close_group();
  }
  std::optional<std::pair<Point, Point>> final_segment;
  if (trained) {
    if (const auto segment = clip_line(xr, yr, w[0], w[1], w[2])) {
      final_segment = {pixel(segment->first), pixel(segment->second)};
      svg.element("line", {{"id", "final-line"},
                           {"x1", final_segment->first.x},
                           {"y1", final_segment->first.y},
                           {"x2", final_segment->second.x},
                           {"y2", final_segment->second.y},
                           {"stroke", INK},
                           {"stroke-width", 2.2}});
      placer.avoid(final_segment->first, final_segment->second);
    }
  }
  svg.close_group();

  auto place_of = [&](int k) {
    const auto x = plot_set.pattern(k);
    return pixel({static_cast<double>(x[0]), static_cast<double>(x[1])});
  };
  const bool hulls = draw_conflict_hulls(svg, plot_set, record, place_of);
  const int left_out = draw_patterns(svg, plot_set, record, placer, place_of);

  // Epoch numbers at the inner end of the faded lines, where there is room.
  if (!faded.empty() && faded.size() <= MOST_EPOCH_LABELS) {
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
      const std::string text = std::to_string(epoch);
      if (const auto spot = placer.place(text, SMALL_SIZE, spots, false)) {
        svg.text_element("text", {{"x", spot->x}, {"y", spot->y}, {"text-anchor", spot->anchor}},
                         text);
      }
    }
    svg.close_group();
  }

  add_marker_lines(legend, plot_set, record);
  if (trained) {
    legend.push_back(fires_line(fires_share));
    if (final_segment) {
      legend.push_back({LegendLine::Symbol::final_line, final_line_text(record, "line")});
    } else {
      legend.push_back(
          {LegendLine::Symbol::none, w[0] == 0 && w[1] == 0
                                         ? "w1 = w2 = 0: no line, the bias weight decides alone"
                                         : "the final line lies outside the view"});
    }
    if (!faded.empty()) {
      legend.push_back({LegendLine::Symbol::earlier_lines,
                        faded.size() <= MOST_EPOCH_LABELS
                            ? "the lines after earlier epochs (numbered)"
                            : "the lines after earlier epochs, older ones fainter"});
    }
    if (!unseen.empty() && earlier.size() <= MOST_EPOCH_LABELS) {
      std::string text(unseen.size() == 1 ? "the line after epoch " : "the lines after epochs ");
      text += number_list(unseen);
      text += unseen.size() == 1 ? " misses the view" : " miss the view";
      legend.push_back({LegendLine::Symbol::none, text});
    } else if (!unseen.empty()) {
      legend.push_back(
          {LegendLine::Symbol::none, plural(static_cast<std::int64_t>(unseen.size()),
                                            "earlier line misses", "earlier lines miss") +
                                         " the view"});
    }
  }
  add_ring_line(legend, record);
  if (hulls) {
    legend.push_back({LegendLine::Symbol::hulls,
                      "the hulls of their target-1 and target-0 patterns meet: no line can "
                      "part them"});
  }
  add_left_out_line(legend, left_out);
  return legend;
}

// One input: the patterns on the x1 axis, the threshold and the side where
// the unit fires, and above them the threshold after each epoch, the first
// epoch at the top.
Legend draw_line(SvgFragment& svg, const Frame& frame, const PlotSet& plot_set,
                 const TrainingRecord& record) {
  Legend legend;
  const int count = plot_set.set.pattern_count;
  double lo = 0;
  double hi = 1;
  for (int k = 1; k <= count; ++k) {
    const double x = plot_set.pattern(k)[0];
    lo = k == 1 ? x : std::min(lo, x);
    hi = k == 1 ? x : std::max(hi, x);
  }
  const std::vector<double>& w = record.weights;
  const bool trained = record.epochs > 0;
  // The unit fires where w1·x1 + w2 > 0: on one side of -w2 / w1.
  auto threshold_of = [](const std::vector<double>& v) -> std::optional<double> {
    if (v[0] == 0) {
      return std::nullopt;
    }
    return -v[1] / v[0];
  };
  const std::optional<double> threshold = trained ? threshold_of(w) : std::nullopt;
  // A threshold far from the patterns would squeeze them together.
  const double span = std::max(hi - lo, 1.0);
  const bool threshold_shown =
      threshold && *threshold >= lo - 2 * span && *threshold <= hi + 2 * span;
  if (threshold_shown) {
    lo = std::min(lo, *threshold);
    hi = std::max(hi, *threshold);
  }
  const Range xr = padded(lo, hi, 0.15, 0.5);
  const Scale sx{xr, frame.x, frame.right()};
  draw_axes(svg, frame, sx, nice_ticks(xr, 7, 1), "x1 (the input)", Scale{{0, 1}, 0, 1}, {}, "");

  LabelPlacer placer(frame);
  const double row_y = frame.bottom() - 34;  // the axis the patterns stand on
  double fires_share = 0;                    // of the view
  if (trained) {
    double from = frame.x;
    double to = frame.right();
    bool fires = true;
    if (threshold) {
      const double t = std::clamp(sx.at(*threshold), frame.x, frame.right());
      (w[0] > 0 ? from : to) = t;
    } else {
      fires = w[1] > 0;
    }
    if (fires && to > from) {
      fires_share = (to - from) / frame.width;
      svg.element("rect", {{"id", "fires"},
                           {"x", from},
                           {"y", frame.y},
                           {"width", to - from},
                           {"height", frame.height},
                           {"fill", FIRES}});
    }
  }
  svg.element(
      "line",
      {{"x1", frame.x}, {"y1", row_y}, {"x2", frame.right()}, {"y2", row_y}, {"stroke", MUTED}});

  // The threshold's path: one point per column, epoch 1 at the top.
  const double path_top = frame.y + 30;
  const double path_bottom = row_y - 28;
  const auto& columns = record.history.columns();
  auto path_y = [&](std::int64_t epoch) {
    if (record.epochs <= 1) {
      return path_bottom;
    }
    return path_top + (path_bottom - path_top) * static_cast<double>(epoch - 1) /
                          static_cast<double>(record.epochs - 1);
  };
  std::vector<std::vector<Point>> runs(1);  // pieces of the path, broken where w1 = 0
  for (const EpochColumn& column : columns) {
    const std::optional<double> t = threshold_of(column.weights);
    if (!t || *t < xr.lo || *t > xr.hi) {
      if (!runs.back().empty()) {
        runs.emplace_back();
      }
      continue;
    }
    runs.back().push_back({sx.at(*t), path_y(column.last)});
  }
  std::size_t path_points = 0;
  for (const auto& run : runs) {
    path_points += run.size();
  }
  if (path_points > 1) {
    svg.open_group("g", {{"id", "threshold-path"}, {"stroke", MUTED}, {"fill", MUTED}});
    for (const auto& run : runs) {
      if (run.size() > 1) {
        std::string points;
        for (const Point& p : run) {
          points += join({points.empty() ? "" : " ", number_text(p.x), ",", number_text(p.y)});
        }
        svg.element("polyline", {{"points", points}, {"fill", "none"}, {"stroke-width", 1.4}});
      }
      for (std::size_t i = 0; i < run.size(); ++i) {
        if (i + 1 < run.size()) {
          placer.avoid(run[i], run[i + 1]);
        }
        if (columns.size() <= 60) {
          svg.element("circle",
                      {{"cx", run[i].x}, {"cy", run[i].y}, {"r", 2.5}, {"stroke", "none"}});
        }
        placer.take({run[i].x - 3, run[i].y - 3, run[i].x + 3, run[i].y + 3});
      }
    }
    svg.close_group();
  }
  std::optional<double> threshold_x;
  if (threshold_shown) {
    threshold_x = sx.at(*threshold);
    svg.element("line", {{"id", "threshold"},
                         {"x1", *threshold_x},
                         {"y1", frame.y},
                         {"x2", *threshold_x},
                         {"y2", frame.bottom()},
                         {"stroke", INK},
                         {"stroke-width", 2.2}});
    placer.avoid({*threshold_x, frame.y}, {*threshold_x, frame.bottom()});
  }

  // Patterns with the same input stand one above the other.
  std::map<double, int> stacked;
  std::vector<Point> places(static_cast<std::size_t>(count) + 1);
  for (int k = 1; k <= count; ++k) {
    const double x = sx.at(plot_set.pattern(k)[0]);
    const int level = stacked[x]++;
    places[static_cast<std::size_t>(k)] = {x, row_y - 20.0 * level};
  }
  auto place_of = [&](int k) { return places[static_cast<std::size_t>(k)]; };
  const bool hulls = draw_conflict_spans(svg, plot_set, record, place_of, row_y);
  const int left_out = draw_patterns(svg, plot_set, record, placer, place_of);

  if (threshold_x) {
    const std::string text = join({"threshold x1 = ", shown_number(number_text(*threshold, 2))});
    const double tx = *threshold_x;
    if (const auto spot = placer.place(text, SMALL_SIZE,
                                       {{tx + 5, frame.y + 14, "start"},
                                        {tx - 5, frame.y + 14, "end"},
                                        {tx + 5, frame.bottom() - 6, "start"},
                                        {tx - 5, frame.bottom() - 6, "end"}})) {
      svg.text_element("text",
                       {{"x", spot->x},
                        {"y", spot->y},
                        {"text-anchor", spot->anchor},
                        {"fill", INK},
                        {"font-size", SMALL_SIZE}},
                       text);
    }
  }
  // The first and the last epoch of the path, named where there is room.
  if (path_points > 1) {
    svg.open_group("g", {{"id", "epoch-labels"}, {"fill", MUTED}, {"font-size", SMALL_SIZE}});
    const Point* first = nullptr;
    const Point* last = nullptr;
    for (const auto& run : runs) {
      for (const Point& p : run) {
        first = first ? first : &p;
        last = &p;
      }
    }
    const std::int64_t first_epoch = columns.front().last;
    for (const auto& [p, epoch] : {std::pair{first, first_epoch}, std::pair{last, record.epochs}}) {
      const std::string text = join({"epoch ", std::to_string(epoch)});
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

  add_marker_lines(legend, plot_set, record);
  if (trained) {
    legend.push_back(fires_line(fires_share));
    if (threshold_shown) {
      legend.push_back({LegendLine::Symbol::final_line, final_line_text(record, "threshold")});
    } else {
      legend.push_back({LegendLine::Symbol::none,
                        threshold
                            ? join({"the threshold x1 = ", shown_number(number_text(*threshold, 2)),
                                    " lies far outside"})
                            : "w1 = 0: no threshold, the bias weight decides alone"});
    }
    if (path_points > 1) {
      legend.push_back(
          {LegendLine::Symbol::path, record.history.width() == 1
                                         ? "the threshold after each epoch, from the top down"
                                         : "the threshold after every " +
                                               std::to_string(record.history.width()) +
                                               " epochs, from the top down"});
    }
  }
  add_ring_line(legend, record);
  if (hulls) {
    legend.push_back({LegendLine::Symbol::hulls,
                      "the spans of their target-1 and target-0 inputs meet: no threshold "
                      "can part them"});
  }
  add_left_out_line(legend, left_out);
  return legend;
}

// The name of weight i (0-based).
std::string weight_name(std::size_t i) {
  std::string name = "w";
  name += std::to_string(i + 1);
  return name;
}

// Why the weights are drawn instead of the patterns, for n values a pattern.
std::string inputs_note(std::size_t n) {
  if (n == 1) {
    return "no input: every pattern is the bias value alone";
  }
  return join({std::to_string(n - 1), " inputs: more than a plane can show"});
}

// No picture of the patterns: each weight after each epoch as a line.
Legend draw_weights(SvgFragment& svg, const Frame& frame, const PlotSet& plot_set,
                    const TrainingRecord& record) {
  Legend legend;
  const std::size_t n = static_cast<std::size_t>(plot_set.set.n);
  if (record.epochs == 0) {
    draw_empty_note(svg, frame, not_started_note(plot_set, record));
    legend.push_back({LegendLine::Symbol::none, inputs_note(n)});
    return legend;
  }
  const auto& columns = record.history.columns();
  double lo = 0;
  double hi = 0;
  for (const EpochColumn& column : columns) {
    for (const double v : column.weights) {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
  const Range yr = padded(lo, hi, 0.08, 0.5);
  const Range xr{0, static_cast<double>(record.epochs)};
  const Scale sx{xr, frame.x, frame.right()};
  const Scale sy{yr, frame.bottom(), frame.y};
  draw_axes(svg, frame, sx, nice_ticks(xr, 7, 1), "epoch (0: before training)", sy,
            nice_ticks(yr, 7, 1), "weight");

  // Many weights: input weights alike, only the bias weight stands out.
  const bool distinct = n <= std::size(WEIGHT_COLOURS) + 1;
  const bool dots = columns.size() <= 40;
  auto colour_of = [&](std::size_t i) {
    return std::string(i + 1 == n ? INK : distinct ? WEIGHT_COLOURS[i] : TARGET_1);
  };
  auto dash_of = [&](std::size_t i) {
    return std::string(i + 1 == n || !distinct ? "" : WEIGHT_DASHES[i]);
  };
  svg.open_group("g", {{"id", "weights"}, {"fill", "none"}, {"stroke-width", 2}});
  // A few weights: the bias weight first, so that the input weights' dashes
  // show on top of it. Many: the bias weight last, above the crowd.
  for (std::size_t turn = 0; turn < n; ++turn) {
    const std::size_t i = !distinct ? turn : turn == 0 ? n - 1 : turn - 1;
    const bool bias = i + 1 == n;
    std::string points = join({number_text(sx.at(0)), ",", number_text(sy.at(0))});
    for (const EpochColumn& column : columns) {
      points += ' ';
      points += number_text(sx.at(static_cast<double>(column.last)));
      points += ',';
      points += number_text(sy.at(column.weights[i]));
    }
    const std::string colour = colour_of(i);
    const std::string dash = dash_of(i);
    if (dash.empty()) {
      svg.element("polyline", {{"points", points},
                               {"stroke", colour},
                               {"stroke-opacity", bias || distinct ? 1.0 : 0.45}});
    } else {
      svg.element("polyline", {{"points", points}, {"stroke", colour}, {"stroke-dasharray", dash}});
    }
    if (dots && (bias || distinct)) {
      svg.open_group("g", {{"fill", colour}, {"stroke", "none"}});
      for (const EpochColumn& column : columns) {
        svg.element("circle", {{"cx", sx.at(static_cast<double>(column.last))},
                               {"cy", sy.at(column.weights[i])},
                               {"r", 2.5}});
      }
      svg.close_group();
    }
  }
  svg.close_group();
  if (distinct) {
    for (std::size_t i = 0; i < n; ++i) {
      legend.push_back({LegendLine::Symbol::weight,
                        i + 1 == n
                            ? join({weight_name(i), ", the bias weight"})
                            : join({weight_name(i), ", weight of input ", std::to_string(i + 1)}),
                        colour_of(i), dash_of(i)});
    }
  } else {
    legend.push_back({LegendLine::Symbol::weight,
                      join({"w1 ... w", std::to_string(n - 1), ", the weights of the inputs"}),
                      colour_of(0), ""});
    legend.push_back({LegendLine::Symbol::weight, join({weight_name(n - 1), ", the bias weight"}),
                      colour_of(n - 1), ""});
    legend.push_back(
        {LegendLine::Symbol::none, "\u00D7N at the right: how many input weights end there"});
  }
  // Names at the right end, one per final value, moved apart where values
  // are close; many input weights are counted instead of named.
  std::vector<std::pair<double, std::string>> ends;
  const std::vector<double>& last = columns.back().weights;
  std::map<double, std::vector<std::size_t>> by_value;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    by_value[last[i]].push_back(i);
  }
  for (const auto& [value, ids] : by_value) {
    std::string text;
    if (distinct || ids.size() <= 2) {
      for (const std::size_t i : ids) {
        if (!text.empty()) {
          text += ' ';
        }
        text += weight_name(i);
      }
    } else {
      text = join({"\u00D7", std::to_string(ids.size())});
    }
    ends.emplace_back(sy.at(value) + 4, text);
  }
  ends.emplace_back(sy.at(last[n - 1]) + 4, weight_name(n - 1));
  std::sort(ends.begin(), ends.end());
  for (std::size_t i = 1; i < ends.size(); ++i) {
    ends[i].first = std::max(ends[i].first, ends[i - 1].first + 13);
  }
  // Pushed below the frame: move the whole column of names up again.
  const double overflow = ends.empty() ? 0 : ends.back().first - (frame.bottom() + 4);
  svg.open_group("g", {{"id", "weight-names"}, {"fill", INK}, {"font-size", SMALL_SIZE}});
  for (const auto& [y, text] : ends) {
    svg.text_element("text", {{"x", frame.right() + 6}, {"y", y - std::max(overflow, 0.0)}}, text);
  }
  svg.close_group();
  legend.push_back({LegendLine::Symbol::none, inputs_note(n)});
  return legend;
}

// The mistakes of every epoch as columns.
Legend draw_mistakes(SvgFragment& svg, const Frame& frame, const PlotSet& plot_set,
                     const TrainingRecord& record) {
  Legend legend;
  const std::string word(mistakes_word(record.rule));
  if (record.epochs == 0) {
    draw_empty_note(svg, frame, not_started_note(plot_set, record));
    return legend;
  }
  const auto& columns = record.history.columns();
  std::int64_t most = 1;
  for (const EpochColumn& column : columns) {
    most = std::max(most, column.most);
  }
  const std::vector<double> y_ticks = nice_ticks({0, static_cast<double>(most)}, 6, 1);
  const double top = std::max(static_cast<double>(most), y_ticks.back()) * 1.12;
  const Range yr{0, top};
  const Range xr{0.5, static_cast<double>(record.epochs) + 0.5};
  const Scale sx{xr, frame.x, frame.right()};
  const Scale sy{yr, frame.bottom(), frame.y};
  std::vector<double> x_ticks = nice_ticks({1, static_cast<double>(record.epochs)}, 8, 1);
  // The last epoch gets its own tick when it has room.
  const double last_epoch = static_cast<double>(record.epochs);
  if (x_ticks.empty() ||
      (x_ticks.back() != last_epoch && sx.at(last_epoch) - sx.at(x_ticks.back()) >= 30)) {
    x_ticks.push_back(last_epoch);
  }
  draw_axes(svg, frame, sx, x_ticks, "epoch", sy, y_ticks, word);

  if (record.ending == Ending::repeating) {
    const double from = sx.at(static_cast<double>(record.epochs - record.period) + 0.5);
    const double to = sx.at(static_cast<double>(record.epochs) + 0.5);
    svg.element("rect", {{"id", "period"},
                         {"x", std::min(from, to - 3)},
                         {"y", frame.y + 1},
                         {"width", std::max(to - from, 3.0)},
                         {"height", frame.height - 2},
                         {"fill", REPEAT_BAND}});
  }
  const bool single = record.history.width() == 1;
  const double slot = frame.width / static_cast<double>(record.epochs);
  const bool values = single && slot >= 16;
  // A summarised column: light up to the fewest mistakes of its epochs, dark
  // from there to the most (at least a hairline), so that the chart reads
  // like the bars of single epochs. Neighbours alike share one rectangle.
  struct Bar {
    std::int64_t first;
    std::int64_t last;
    std::int64_t fewest;
    std::int64_t most;
  };
  std::vector<Bar> bars;
  for (const EpochColumn& column : columns) {
    if (!single && !bars.empty() && bars.back().fewest == column.fewest &&
        bars.back().most == column.most) {
      bars.back().last = column.last;
    } else {
      bars.push_back({column.first, column.last, column.fewest, column.most});
    }
  }
  if (!single) {
    // The light part by the fewest alone, so that it has no seams.
    std::vector<Bar> light;
    for (const Bar& bar : bars) {
      if (!light.empty() && light.back().fewest == bar.fewest) {
        light.back().last = bar.last;
      } else {
        light.push_back(bar);
      }
    }
    svg.open_group("g",
                   {{"id", "fewest"}, {"fill", FEWEST_BARS}, {"shape-rendering", "crispEdges"}});
    for (const Bar& bar : light) {
      const double left = sx.at(static_cast<double>(bar.first) - 0.5);
      const double right = sx.at(static_cast<double>(bar.last) + 0.5);
      const double top = sy.at(static_cast<double>(bar.fewest));
      if (bar.fewest > 0) {
        svg.element(
            "rect",
            {{"x", left}, {"y", top}, {"width", right - left}, {"height", frame.bottom() - top}});
      }
    }
    svg.close_group();
  }
  svg.open_group("g", {{"id", "mistakes"}, {"fill", BARS}});
  for (const Bar& bar : bars) {
    const double left = sx.at(static_cast<double>(bar.first) - 0.5);
    const double right = sx.at(static_cast<double>(bar.last) + 0.5);
    const double gap = single && slot >= 4 ? std::min(slot * 0.2, 6.0) : 0;
    const double low = sy.at(static_cast<double>(single ? 0 : bar.fewest));
    const double high = sy.at(static_cast<double>(bar.most));
    const double height = std::max(low - high, single ? 0.0 : 1.0);
    // A summarised column stays at least a pixel wide, a peak in it visible.
    const double width = single ? right - left - gap : std::max(right - left, 1.0);
    if (height > 0) {
      svg.element(
          "rect",
          {{"x", left + gap / 2}, {"y", low - height}, {"width", width}, {"height", height}});
    }
  }
  svg.close_group();
  if (values) {
    svg.open_group("g", {{"fill", INK}, {"font-size", SMALL_SIZE}, {"text-anchor", "middle"}});
    for (const EpochColumn& column : columns) {
      svg.text_element("text",
                       {{"x", sx.at(static_cast<double>(column.first))},
                        {"y", sy.at(static_cast<double>(column.most)) - 4}},
                       std::to_string(column.most));
    }
    svg.close_group();
  }
  if (single) {
    legend.push_back({LegendLine::Symbol::bars, join({"the ", word, " in each epoch"})});
  } else {
    legend.push_back(
        {LegendLine::Symbol::bars, join({"a column: ", std::to_string(record.history.width()),
                                         " epochs, up to the most ", word, " of one of them"})});
    legend.push_back({LegendLine::Symbol::fewest_bars, join({"up to the fewest ", word})});
  }
  if (record.ending == Ending::repeating) {
    legend.push_back({LegendLine::Symbol::repeat_band,
                      record.period == 1
                          ? "the last epoch ends with the weights it started with"
                          : join({"the last ", std::to_string(record.period),
                                  " epochs end with the weights they started with"})});
  }
  return legend;
}

// The lines of text under the title, at most `most` of `width` pixels: the
// weights, the bias weight last.
std::vector<std::string> weight_lines(const TrainingRecord& record, double width,
                                      std::size_t most) {
  if (record.epochs == 0) {
    return {record.weights.size() == 1 ? std::string("the weight stays 0: no epoch was run")
                                       : join({"all ", std::to_string(record.weights.size()),
                                               " weights stay 0: no epoch was run"})};
  }
  std::vector<std::string> lines{
      join({"weights after epoch ", std::to_string(record.epochs), ": ("})};
  for (std::size_t i = 0; i < record.weights.size(); ++i) {
    std::string item = shown_number(weight_text(record.weights[i]));
    item += i + 1 < record.weights.size() ? ", " : ")";
    if (text_width(lines.back() + item, FONT_SIZE) > width) {
      if (lines.size() == most) {
        lines.back() += "...";
        return lines;
      }
      lines.emplace_back("  ");
    }
    lines.back() += item;
  }
  lines.back() += record.weights.size() == 1 ? ", the bias weight" : ", the bias weight last";
  return lines;
}

}  // namespace

std::string outcome_sentence(const PlotSet& plot_set, const TrainingRecord& record) {
  switch (record.ending) {
    case Ending::stable:
      if (record.rule == Rule::perceptron) {
        return join({"ended after ", plural(record.epochs, "epoch", "epochs"), ", ",
                     plural(record.corrections, "correction", "corrections")});
      }
      return join({"ended after ", plural(record.epochs, "epoch", "epochs")});
    case Ending::repeating:
      return join({"weights repeat after ", plural(record.epochs, "epoch", "epochs"),
                   " with period ", std::to_string(record.period)});
    case Ending::not_separable:
      return join({"no weight vector separates patterns ",
                   trainset::list_patterns(record.conflict, "and")});
    case Ending::unreachable_target:
      return join({"pattern ", std::to_string(record.unreachable), " has target ",
                   std::to_string(plot_set.set.target(record.unreachable)),
                   ", which is neither 0 nor 1"});
  }
  return {};
}

std::string training_picture(std::string_view text_name, const PlotSet& plot_set,
                             const TrainingRecord& record) {
  const int n = plot_set.set.n;
  const std::string heading =
      join({shown_bytes(text_name, 60), " \u00B7 ", rule_name(record.rule), " rule"});
  std::string consequence;
  switch (record.ending) {
    case Ending::stable:
      break;
    case Ending::repeating:
      consequence = "so training would never end: it was stopped";
      break;
    case Ending::not_separable:
      consequence = "so training would never end: it was not started";
      if (record.conflict.size() > 12) {
        consequence +=
            join({" (the conflict has ", std::to_string(record.conflict.size()), " patterns)"});
      }
      break;
    case Ending::unreachable_target:
      consequence = "so training would never end: it was not started";
      break;
  }
  const std::vector<std::string> weights = weight_lines(record, WIDTH - 40, 3);
  // A long conflict makes a long sentence.
  constexpr double OUTCOME_SIZE = 15;
  constexpr double OUTCOME_STEP = 20;
  const std::string outcome = outcome_sentence(plot_set, record);
  const std::vector<std::string> outcome_lines = wrapped_text(outcome, WIDTH - 40, OUTCOME_SIZE, 4);
  const double outcome_extra = OUTCOME_STEP * static_cast<double>(outcome_lines.size() - 1);

  // Vertical layout: title block, then the two panels side by side with
  // their legends under them.
  const double title_height = 58 + outcome_extra + LINE_STEP * static_cast<double>(weights.size()) +
                              (consequence.empty() ? 0 : LINE_STEP);
  const double plot_height = n == 2 ? 190 : 330;
  const double panel_top = title_height + 10;
  const double margin_left = 74;
  const double margin_right = n == 3 || n == 2 ? 22 : 74;
  const Frame left_frame{margin_left, panel_top + 26, PANEL_WIDTH - margin_left - margin_right,
                         plot_height};
  const Frame right_frame{PANEL_WIDTH + margin_left, panel_top + 26, PANEL_WIDTH - margin_left - 22,
                          plot_height};

  SvgFragment body;
  body.element("rect", {{"width", "100%"}, {"height", "100%"}, {"fill", "#FFFFFF"}});
  body.text_element("text",
                    {{"id", "heading"},
                     {"x", 20},
                     {"y", 30},
                     {"font-size", 18},
                     {"font-weight", "bold"},
                     {"fill", INK}},
                    heading);
  body.text_lines(
      {{"id", "outcome"}, {"x", 20}, {"y", 54}, {"font-size", OUTCOME_SIZE}, {"fill", INK}},
      outcome_lines, 20, OUTCOME_STEP);
  double y = 54 + outcome_extra + LINE_STEP + 2;
  if (!consequence.empty()) {
    body.text_element("text", {{"x", 20}, {"y", y}, {"fill", INK}}, consequence);
    y += LINE_STEP;
  }
  for (const std::string& line : weights) {
    body.text_element("text", {{"x", 20}, {"y", y}, {"fill", MUTED}}, line);
    y += LINE_STEP;
  }

  std::string left_title;
  if (n == 3) {
    left_title = "Patterns and the line w1\u00B7x1 + w2\u00B7x2 + w3 = 0";
  } else if (n == 2) {
    left_title = "Patterns and the threshold of w1\u00B7x1 + w2";
  } else {
    left_title = "Weights after each epoch";
  }
  body.text_element(
      "text", {{"x", left_frame.x}, {"y", panel_top + 16}, {"font-weight", "bold"}, {"fill", INK}},
      left_title);
  body.text_element(
      "text", {{"x", right_frame.x}, {"y", panel_top + 16}, {"font-weight", "bold"}, {"fill", INK}},
      record.rule == Rule::delta ? "Errors per epoch" : "Corrections per epoch");

  Legend left_legend;
  body.open_group("g", {{"id", "left-panel"}});
  if (n == 3) {
    left_legend = draw_plane(body, left_frame, plot_set, record);
  } else if (n == 2) {
    left_legend = draw_line(body, left_frame, plot_set, record);
  } else {
    left_legend = draw_weights(body, left_frame, plot_set, record);
  }
  body.close_group();
  body.open_group("g", {{"id", "right-panel"}});
  const Legend right_parts = draw_mistakes(body, right_frame, plot_set, record);
  body.close_group();

  const double legend_top = left_frame.bottom() + 62;
  const double left_x = left_frame.x - 50;
  const double right_x = right_frame.x - 50;
  left_legend = wrapped(left_legend, PANEL_WIDTH - left_x - 12);
  const Legend right_legend = wrapped(right_parts, WIDTH - right_x - 12);
  body.open_group("g", {{"id", "legend"}});
  draw_legend(body, left_legend, left_x, legend_top);
  draw_legend(body, right_legend, right_x, legend_top);
  body.close_group();
  const double height =
      legend_top + std::max(legend_height(left_legend), legend_height(right_legend)) + 4;
  return svg_document(WIDTH, static_cast<int>(std::ceil(height)), FONT, FONT_SIZE,
                      join({heading, ": ", outcome}), body);
}

}  // namespace plot
