/*
 * Draws a conflict, the patterns of a set that no weights separate, as a table and, where they lie
 * in a plane or on a line, as a chart over two of their inputs. conflict_flat decides in exact
 * integer arithmetic whether such a chart exists and which inputs are its axes.
 * draw_conflict_plane draws from that answer, reached either under the table from
 * draw_conflict_table or separately through draw_conflict_flat. No state is kept between calls, so
 * the flat handed to draw_conflict_flat has to come from conflict_flat for the same plot set and
 * record.
 */
#include "plot/conflict_table.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plot/chart_geometry.h"
#include "plot/picture_axes.h"
#include "plot/picture_text.h"

namespace trainers::plot {
namespace {

// The distance between two baselines of the table. conflict_table_height and draw_conflict_table
// both count in it, so they have to go on sharing one value.
constexpr double ROW_STEP = 17;

// `text` cut at the last space that leaves it, with "...", within `width`.
std::string fitted(const std::string& text, double width, double size) {
  if (text_width(text, size) <= width) {
    return text;
  }
  std::string cut = text;
  // Each pass drops the last word and measures again with the dots included: after "10 20 30 ..."
  // come "10 20 ..." and "10 ...". When no space is left the whole text is erased, which ends the
  // loop even if the dots alone are too wide.
  while (!cut.empty() && text_width(cut + " ...", size) > width) {
    const std::size_t space = cut.find_last_of(' ');
    cut.erase(space == std::string::npos ? 0 : space);
  }
  return cut + " ...";
}

// The inputs of pattern k, with a typographic minus.
std::string inputs_text(const PlotSet& plot_set, int k) {
  const auto x = plot_set.patterns.pattern(k);
  std::string text;
  // n counts the bias along with the inputs, so i + 1 < n stops before the pattern's last value.
  // With n = 4 the indexes are 0, 1 and 2.
  for (int i = 0; i + 1 < plot_set.set.n; ++i) {
    text +=
        join({i > 0 ? " " : "", with_minus_sign(std::to_string(x[static_cast<std::size_t>(i)]))});
  }
  return text;
}

// The inputs (0-based) whose values differ among the conflict's patterns.
std::vector<std::size_t> varying_inputs(const PlotSet& plot_set, const TrainingRecord& record) {
  std::vector<std::size_t> varying;
  // The first pattern is the yardstick: an input varies as soon as one pattern departs from it
  // there. front() needs a conflict that is not empty, which conflict_flat checks before it calls
  // this.
  const auto first = plot_set.patterns.pattern(record.conflict.front());
  for (std::size_t i = 0; i + 1 < static_cast<std::size_t>(plot_set.set.n); ++i) {
    for (const int k : record.conflict) {
      if (plot_set.patterns.pattern(k)[i] != first[i]) {
        // One departure settles the input. Without the break it would be listed again for each
        // further pattern, and conflict_flat, which counts the entries, would be misled.
        varying.push_back(i);
        break;
      }
    }
  }
  return varying;
}

// The conflict in the plane of the two inputs `a` and `b` that alone vary
// among its patterns, in `frame`: its patterns and the hulls of its target-1
// and target-0 ones, which meet. Returns whether either hull is an area.
bool draw_conflict_plane(SvgFragment& svg, const Frame& frame, const PlotSet& plot_set,
                         const TrainingRecord& record, std::size_t a, std::size_t b) {
  double lo[2] = {0, 0};
  double hi[2] = {1, 1};
  bool first = true;
  for (const int k : record.conflict) {
    const auto x = plot_set.patterns.pattern(k);
    const double v[2] = {static_cast<double>(x[a]), static_cast<double>(x[b])};
    for (int i = 0; i < 2; ++i) {
      // The first pattern replaces the starting bounds, so 0 and 1 do not stretch the view: values
      // 5 and 8 give the range 5 to 8, not 0 to 8.
      lo[i] = first ? v[i] : std::min(lo[i], v[i]);
      hi[i] = first ? v[i] : std::max(hi[i], v[i]);
    }
    first = false;
  }
  const Range xr = padded(lo[0], hi[0], 0.15, 0.5);
  const Range yr = padded(lo[1], hi[1], 0.15, 0.5);
  const Scale sx{xr, frame.x, frame.right()};
  // The ends are swapped because y grows downwards in SVG: the smallest value belongs at the
  // bottom of the frame.
  const Scale sy{yr, frame.bottom(), frame.y};
  draw_axes(svg, frame, sx, nice_ticks(xr, 5, 1), weight_input_name(a), sy, nice_ticks(yr, 5, 1),
            weight_input_name(b));
  std::vector<Point> places[2];  // target 0, target 1
  svg.open_group("g", {{"id", "conflict-plane"}});
  for (const int k : record.conflict) {
    const auto x = plot_set.patterns.pattern(k);
    const Point p{sx.at(static_cast<double>(x[a])), sy.at(static_cast<double>(x[b]))};
    // Indexed by target, so places[1] holds the patterns of target 1 and places[0] all others; the
    // hull loop below picks them by the same index.
    places[plot_set.set.target(k) == 1 ? 1 : 0].push_back(p);
  }
  bool areas = false;
  LabelPlacer placer(frame);
  // The hulls are drawn before the markers because SVG paints later elements over earlier ones, so
  // the markers stay visible on top of the filled areas.
  for (const auto& [target, colour] : {std::pair{1, TARGET_1}, std::pair{0, TARGET_0}}) {
    const std::vector<Point> hull = convex_hull(places[target]);
    // Walks the edges of the hull. With three or more corners the bound grows by one and the
    // modulo closes the ring: four corners give 0-1, 1-2, 2-3 and 3-0. Two corners give the single
    // edge 0-1, and one corner or none gives no edge.
    for (std::size_t i = 0; i + 1 < hull.size() + (hull.size() >= 3 ? 1 : 0); ++i) {
      placer.avoid(hull[i], hull[(i + 1) % hull.size()]);
    }
    std::string points;
    for (const Point& p : hull) {
      points += join({points.empty() ? "" : " ", number_text(p.x), ",", number_text(p.y)});
    }
    if (hull.size() >= 2) {
      // Three corners or more make a filled polygon. Two make an open, unfilled line, and a single
      // place gets no hull at all, only its marker.
      areas = areas || hull.size() >= 3;
      svg.element(hull.size() >= 3 ? "polygon" : "polyline",
                  {{"points", points},
                   {"fill", hull.size() >= 3 ? colour : "none"},
                   {"fill-opacity", 0.12},
                   {"stroke", colour},
                   {"stroke-opacity", 0.7},
                   {"stroke-width", 2},
                   {"stroke-dasharray", "6 3"}});
    }
  }
  // Each place once, every target at it side by side, its labels beside.
  std::vector<std::pair<Point, std::vector<int>>> at_place;
  for (const int k : record.conflict) {
    const auto x = plot_set.patterns.pattern(k);
    const Point p{sx.at(static_cast<double>(x[a])), sy.at(static_cast<double>(x[b]))};
    // Comparing doubles exactly is sound here: equal inputs go through the same scales and give
    // identical results. As a and b chart the flat one to one, patterns that share a place agree
    // in every input.
    auto it = std::find_if(at_place.begin(), at_place.end(),
                           [&](const auto& e) { return e.first.x == p.x && e.first.y == p.y; });
    if (it == at_place.end()) {
      at_place.push_back({p, {k}});
    } else {
      it->second.push_back(k);
    }
  }
  // Every marker's box, 28 by 16 around its place, goes to the placer before the first label is
  // set. In a single loop an early label could not reckon with the markers still to come.
  for (const auto& [p, ks] : at_place) {
    placer.take({p.x - 14, p.y - 8, p.x + 14, p.y + 8});
  }
  for (const auto& [p, ks] : at_place) {
    std::vector<Marker> markers;
    for (const Marker m : {Marker::target_1, Marker::target_0}) {
      if (std::any_of(ks.begin(), ks.end(),
                      [&](int k) { return marker_of(plot_set.set.target(k)) == m; })) {
        markers.push_back(m);
      }
    }
    // Centres the row of markers on the place: one stands at p.x, two stand at p.x - 5.5 and p.x +
    // 5.5, which is the step of 11 used below.
    double x = p.x - 5.5 * static_cast<double>(markers.size() - 1);
    for (const Marker m : markers) {
      draw_marker(svg, m, x, p.y);
      x += 11;
    }
    const std::string text =
        ks.size() > 1 ? join({place_count_label(ks.size()), ": ", place_label(plot_set, ks)})
                      : place_label(plot_set, ks);
    place_small_label(svg, placer, text, spots_around(p.x, p.y));
  }
  svg.close_group();
  return areas;
}

// The inputs that stay the same over the conflict, when few: "x1 = 0".
std::string fixed_inputs_text(const PlotSet& plot_set, const TrainingRecord& record,
                              const std::vector<std::size_t>& varying) {
  const std::size_t inputs = static_cast<std::size_t>(plot_set.set.n - 1);
  // Counts by subtraction, which relies on `varying` naming each input at most once. With n = 5
  // and varying inputs 0 and 2, there are 4 inputs and 2 fixed ones, at indexes 1 and 3.
  const std::size_t fixed = inputs - varying.size();
  if (fixed == 0) {
    return {};
  }
  if (fixed > 3) {
    return join({"the other ", std::to_string(fixed), " inputs the same in every pattern"});
  }
  std::string text;
  // Any pattern of the conflict would do, since the inputs listed have the same value in all of
  // them.
  const auto x = plot_set.patterns.pattern(record.conflict.front());
  for (std::size_t i = 0; i < inputs; ++i) {
    if (std::find(varying.begin(), varying.end(), i) == varying.end()) {
      text += join({text.empty() ? "" : ", ", weight_input_name(i), " = ",
                    with_minus_sign(std::to_string(x[i]))});
    }
  }
  return text;
}

// The title of the conflict drawn over its flat.
std::string flat_title(const PlotSet& plot_set, const TrainingRecord& record,
                       const ConflictFlat& flat) {
  // When only two inputs vary, the axes already name them and the title tells the constant ones
  // instead. Otherwise further inputs change along with the axes, so the title names the inputs
  // the chart is laid over.
  if (flat.varying_two) {
    const std::string fixed = fixed_inputs_text(plot_set, record, varying_inputs(plot_set, record));
    return fixed.empty() ? std::string("The conflict in its plane")
                         : join({"The conflict in its plane, ", fixed});
  }
  return flat.line ? join({"The conflict on its line, over ", weight_input_name(flat.a)})
                   : join({"The conflict in its plane, over ", weight_input_name(flat.a), " and ",
                           weight_input_name(flat.b)});
}

}  // namespace

// Tries the cheap case first, exactly two varying inputs, and only then looks for a plane or line
// lying aslant in more inputs. Gives nothing for an empty conflict, for a set of at most two
// inputs (n <= 3), for patterns that are all alike and for differences that span more than a
// plane. A single varying input ends as a line.
std::optional<ConflictFlat> conflict_flat(const PlotSet& plot_set, const TrainingRecord& record) {
  if (record.conflict.empty() || plot_set.set.n <= 3) {
    return std::nullopt;
  }
  const std::vector<std::size_t> varying = varying_inputs(plot_set, record);
  if (varying.size() == 2) {
    return ConflictFlat{varying[0], varying[1], false, true};
  }
  if (varying.empty()) {
    return std::nullopt;
  }
  // The differences from the first pattern span at most a plane when two of
  // them, v1 and v2, with a minor det = v1_a v2_b - v1_b v2_a not 0, give
  // every other d as det·d = (d_a v2_b - d_b v2_a) v1 + (v1_a d_b - v1_b d_a) v2;
  // then x_a and x_b chart the plane one to one. Values of 17 bits keep
  // every product within 64 bits.
  const std::size_t inputs = static_cast<std::size_t>(plot_set.set.n - 1);
  const auto first = plot_set.patterns.pattern(record.conflict.front());
  // The first pattern's own difference is a row of zeros. It does no harm: it is passed over in
  // the search for v1, yields no minor and satisfies the plane test.
  std::vector<std::vector<std::int64_t>> differences;
  for (const int k : record.conflict) {
    const auto x = plot_set.patterns.pattern(k);
    std::vector<std::int64_t> d(inputs);
    for (std::size_t i = 0; i < inputs; ++i) {
      d[i] = std::int64_t{x[i]} - std::int64_t{first[i]};
    }
    differences.push_back(std::move(d));
  }
  // Always found, because at least one input varies and so some difference is not zero. v1 points
  // into `differences`, which must not grow from here on.
  const std::vector<std::int64_t>* v1 = nullptr;
  for (const auto& d : differences) {
    if (std::any_of(d.begin(), d.end(), [](std::int64_t v) { return v != 0; })) {
      v1 = &d;
      break;
    }
  }
  const auto a1 = static_cast<std::size_t>(
      std::find_if(v1->begin(), v1->end(), [](std::int64_t v) { return v != 0; }) - v1->begin());
  // A second direction, not along v1, with its minor's inputs.
  for (const auto& d : differences) {
    for (std::size_t j = 0; j < inputs; ++j) {
      // With v1 not 0 at a1, d runs along v1 exactly when this minor is 0 for every j. For v1 =
      // (1, 1, 0) and d = (0, 1, 1), j = 0 gives 0 and j = 1 gives 1, so b becomes 1.
      if ((*v1)[a1] * d[j] - (*v1)[j] * d[a1] == 0) {
        continue;
      }
      const std::vector<std::int64_t>& v2 = d;
      const std::size_t a = a1;
      const std::size_t b = j;
      const std::int64_t det = (*v1)[a] * v2[b] - (*v1)[b] * v2[a];
      for (const auto& e : differences) {
        const std::int64_t alpha = e[a] * v2[b] - e[b] * v2[a];
        const std::int64_t beta = (*v1)[a] * e[b] - (*v1)[b] * e[a];
        for (std::size_t i = 0; i < inputs; ++i) {
          // Multiplying by det avoids division, so the test is exact. With v1 = (1, 1, 0), v2 =
          // (0, 1, 1) and det = 1, e = (1, 2, 1) has alpha = beta = 1 and passes, while e = (0, 0,
          // 1) has both 0 and fails at the last input.
          if (det * e[i] != alpha * (*v1)[i] + beta * v2[i]) {
            // No other pair need be tried: v1, v2 and this difference are independent, so no plane
            // can hold them all.
            return std::nullopt;
          }
        }
      }
      // b can be smaller than a, as v2 may be nonzero at an input where v1 is still 0. Sorting
      // keeps the lower-numbered input on the horizontal axis.
      return ConflictFlat{std::min(a, b), std::max(a, b), false, false};
    }
  }
  // Every difference along v1: a line, charted by x_a1 alone.
  const std::size_t other = a1 == 0 ? 1 : 0;
  return ConflictFlat{a1, other, true, false};
}

double conflict_table_height(const TrainingRecord& record, double height) {
  const std::size_t rows_room = static_cast<std::size_t>((height - ROW_STEP) / ROW_STEP);
  const std::size_t rows = std::min(record.conflict.size(), rows_room - 1);
  // For a given number of rows this is the sum by which draw_conflict_table moves y below the
  // frame's top: 12 to the heading's baseline, a step and 2 to the first row, then a step a row.
  // Four patterns with room to spare give 12 + 85 + 2 = 99.
  return 12 + ROW_STEP * static_cast<double>(rows + 1) + 2 +
         (rows < record.conflict.size() ? ROW_STEP : 0);
}

PlaneOfConflict draw_conflict_flat(SvgFragment& svg, const Frame& frame, double title_y,
                                   const PlotSet& plot_set, const TrainingRecord& record,
                                   const ConflictFlat& flat) {
  svg.text_element("text", {{"x", frame.x}, {"y", title_y}, {"font-weight", "bold"}, {"fill", INK}},
                   flat_title(plot_set, record, flat));
  return PlaneOfConflict{draw_conflict_plane(svg, frame, plot_set, record, flat.a, flat.b),
                         flat.line};
}

Legend draw_conflict_table(SvgFragment& svg, const Frame& frame, const PlotSet& plot_set,
                           const TrainingRecord& record, double right, bool plane_below) {
  // Multipliers are matched to patterns by index, so the column appears only when there is one for
  // each pattern of the conflict.
  const bool proof = record.multipliers.size() == record.conflict.size();
  // The table takes the whole half of the picture.
  const double left = 20;
  const double pattern_x = left;
  const double inputs_x = left + 96;
  const double multiplier_x = right;
  // The column of multipliers as wide as its widest, its heading in bold
  // taken as a tenth wider, and at least as wide as short ones need.
  std::vector<std::string> multipliers;
  double multipliers_width = text_width("times", SMALL_SIZE) * 1.1;
  if (proof) {
    for (const std::string& multiplier : record.multipliers) {
      multipliers.push_back(shown_bytes(multiplier, 10));
      multipliers_width = std::max(multipliers_width, text_width(multipliers.back(), SMALL_SIZE));
    }
  }
  // The target column ends where the multipliers begin: a widest multiplier of 30 leaves the
  // minimum of 58, one of 60 takes 74. Without a proof the targets move out to the right edge.
  const double target_x = proof ? right - std::max(58.0, multipliers_width + 14) : right;
  const double inputs_width = target_x - 46 - inputs_x;
  const std::size_t rows_room = static_cast<std::size_t>((frame.height - ROW_STEP) / ROW_STEP);
  // If not all patterns fit, one line is given up for the count of those left out. With room for
  // 10 lines, 10 patterns are all shown, while 15 give 9 rows and "... and 6 more patterns".
  const std::size_t rows =
      record.conflict.size() > rows_room ? rows_room - 1 : record.conflict.size();

  svg.open_group("g", {{"id", "conflict-table"}, {"fill", INK}, {"font-size", SMALL_SIZE}});
  const double head_y = frame.y + 12;
  svg.open_group("g", {{"font-weight", "bold"}});
  svg.text_element("text", {{"x", pattern_x}, {"y", head_y}}, "pattern");
  svg.text_element("text", {{"x", inputs_x}, {"y", head_y}},
                   join({"inputs x1 ... x", std::to_string(plot_set.set.n - 1)}));
  svg.text_element("text", {{"x", target_x}, {"y", head_y}, {"text-anchor", "end"}}, "target");
  if (proof) {
    svg.text_element("text", {{"x", multiplier_x}, {"y", head_y}, {"text-anchor", "end"}}, "times");
  }
  svg.close_group();
  svg.element(
      "line",
      {{"x1", left}, {"y1", head_y + 5}, {"x2", right}, {"y2", head_y + 5}, {"stroke", MUTED}});
  double y = head_y + ROW_STEP + 2;
  for (std::size_t i = 0; i < rows; ++i) {
    const int k = record.conflict[i];
    const trainset::PatternValue target = plot_set.set.target(k);
    const std::string_view colour = target == 1 ? TARGET_1 : TARGET_0;
    // y is the baseline of the text, so the marker is raised by 4 to stand level with the letters.
    draw_marker(svg, marker_of(target), pattern_x + 5, y - 4, 0.7);
    svg.text_element("text", {{"x", pattern_x + 14}, {"y", y}},
                     join({shown_bytes(plot_set.labels[static_cast<std::size_t>(k - 1)], 6), " (",
                           std::to_string(k), ")"}));
    svg.text_element("text", {{"x", inputs_x}, {"y", y}},
                     fitted(inputs_text(plot_set, k), inputs_width, SMALL_SIZE));
    svg.text_element("text", {{"x", target_x}, {"y", y}, {"text-anchor", "end"}, {"fill", colour}},
                     std::to_string(target));
    if (proof) {
      svg.text_element("text", {{"x", multiplier_x}, {"y", y}, {"text-anchor", "end"}},
                       multipliers[i]);
    }
    y += ROW_STEP;
  }
  if (rows < record.conflict.size()) {
    svg.text_element(
        "text", {{"x", pattern_x}, {"y", y}, {"fill", MUTED}},
        join({"... and ", std::to_string(record.conflict.size() - rows), " more patterns"}));
    y += ROW_STEP;
  }
  svg.close_group();

  // Where the conflict lies in a plane or on a line, it is drawn there.
  std::optional<PlaneOfConflict> plane;
  const std::optional<ConflictFlat> flat = conflict_flat(plot_set, record);
  const double plane_top = y + 30;
  // The chart is square, so the smaller of the height left and the frame's width sets its side.
  // Below 120 it is not drawn, and `plane` stays empty for the legend too.
  const double side = std::min(frame.bottom() - plane_top - 8, frame.width);
  if (flat && !plane_below) {
    // Drawn beside the table, told in its legend: whether either hull is
    // an area, as in any affine image of the plane.
    bool areas = false;
    for (const trainset::PatternValue target : {0, 1}) {
      std::vector<Point> points;
      for (const int k : record.conflict) {
        // Any target other than 1 counts as 0, the same split draw_conflict_plane makes, so the
        // legend tells the same whichever way the chart is drawn.
        if ((plot_set.set.target(k) == 1 ? 1 : 0) == target) {
          const auto x = plot_set.patterns.pattern(k);
          points.push_back({static_cast<double>(x[flat->a]), static_cast<double>(x[flat->b])});
        }
      }
      areas = areas || convex_hull(points).size() >= 3;
    }
    plane = PlaneOfConflict{areas, flat->line};
  } else if (flat && side >= 120) {
    svg.text_element("text", {{"x", left}, {"y", y + 12}, {"font-weight", "bold"}, {"fill", INK}},
                     flat_title(plot_set, record, *flat));
    const Frame plane_frame{frame.x + (frame.width - side) / 2, plane_top, side, side};
    plane = PlaneOfConflict{
        draw_conflict_plane(svg, plane_frame, plot_set, record, flat->a, flat->b), flat->line};
  }
  return conflict_table_legend(plot_set, record, proof, plane);
}

}  // namespace trainers::plot
