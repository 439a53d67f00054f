#include "plot/weights_panel.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "plot/chart_geometry.h"
#include "plot/picture_axes.h"
#include "plot/picture_text.h"

namespace trainers::plot {
namespace {

// The epochs from 0 (before training) and the range of every weight, with
// the axes drawn.
std::pair<Scale, Scale> draw_weight_axes(SvgFragment& svg, const Frame& frame,
                                         const TrainingRecord& record) {
  double lo = 0;
  double hi = 0;
  for (const EpochColumn& column : record.history.columns()) {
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
  return {sx, sy};
}

// The colour and dash of each of the weights, `last` being their final
// values. Many weights: an input weight is coloured by where it ends (blue
// above 0, orange below, grey at 0), so that the crowd can be followed; the
// bias weight stands out.
std::vector<WeightStyle> weight_styles(const std::vector<double>& last, bool distinct) {
  const std::size_t n = last.size();
  std::vector<WeightStyle> styles;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string_view by_end = last[i] > 0 ? TARGET_1 : last[i] < 0 ? TARGET_0 : OTHER_TARGET;
    styles.push_back({std::string(i + 1 == n ? INK
                                  : distinct ? WEIGHT_COLOURS[i]
                                             : by_end),
                      std::string(i + 1 == n || !distinct ? "" : WEIGHT_DASHES[i])});
  }
  return styles;
}

// Each weight's line from 0 before training through its value after each
// column, with dots while there are few columns (for many weights only on
// the bias weight's line).
void draw_weight_lines(SvgFragment& svg, const TrainingRecord& record, const Scale& sx,
                       const Scale& sy, const std::vector<WeightStyle>& styles, bool distinct) {
  const std::size_t n = styles.size();
  const auto& columns = record.history.columns();
  const bool dots = columns.size() <= 40;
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
    const std::string& colour = styles[i].colour;
    const std::string& dash = styles[i].dash;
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
}

// Names at the right end, one per final value, moved apart where values
// are close, each as near its line's end as the others let it and all
// beside the frame; many input weights are counted instead of named, or left
// unnamed where their names would not fit beside the frame. True when a
// count was written.
bool name_weight_ends(SvgFragment& svg, const Frame& frame, const std::vector<double>& last,
                      const Scale& sy, bool distinct) {
  const std::size_t n = last.size();
  std::vector<std::pair<double, std::string>> ends;
  std::map<double, std::vector<std::size_t>> by_value;
  bool counted = false;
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
      text = weight_count_label(ids.size());
      counted = true;
    }
    ends.emplace_back(sy.at(value) + 4, text);
  }
  // Names a line apart that would not fit beside the frame would run into
  // the title: then many input weights go unnamed, told apart by colour in
  // the legend, and only the bias weight is named.
  constexpr double NAME_SPACING = 13;
  if (!distinct && static_cast<double>(ends.size() + 1) * NAME_SPACING > frame.height) {
    ends.clear();
    counted = false;
  }
  ends.emplace_back(sy.at(last[n - 1]) + 4, weight_name(n - 1));
  std::sort(ends.begin(), ends.end());
  std::vector<double> wanted;
  for (const auto& end : ends) {
    wanted.push_back(end.first);
  }
  const std::vector<double> placed =
      spaced_apart(wanted, NAME_SPACING, frame.y + 4, frame.bottom() + 4);
  // A name moved off its line's end is joined to it by a short leader.
  svg.open_group("g", {{"id", "weight-names"}, {"fill", INK}, {"font-size", SMALL_SIZE}});
  for (std::size_t i = 0; i < ends.size(); ++i) {
    if (std::abs(placed[i] - wanted[i]) > 1) {
      svg.element("line", {{"x1", frame.right() + 1},
                           {"y1", wanted[i] - 4},
                           {"x2", frame.right() + 10},
                           {"y2", placed[i] - 4},
                           {"stroke", MUTED},
                           {"stroke-width", 0.8}});
    }
    svg.text_element("text", {{"x", frame.right() + 12}, {"y", placed[i]}}, ends[i].second);
  }
  svg.close_group();
  return counted;
}

}  // namespace

Legend draw_weights_panel(SvgFragment& svg, const Frame& frame, const PlotSet& plot_set,
                          const TrainingRecord& record) {
  const std::size_t n = static_cast<std::size_t>(plot_set.set.n);
  if (record.epochs == 0) {
    draw_empty_note(svg, frame, not_started_note(plot_set, record));
    return {{LegendLine::Symbol::none, inputs_note(n)}};
  }
  const auto [sx, sy] = draw_weight_axes(svg, frame, record);
  const bool distinct = n <= std::size(WEIGHT_COLOURS) + 1;
  const std::vector<double>& last = record.history.columns().back().weights;
  const std::vector<WeightStyle> styles = weight_styles(last, distinct);
  draw_weight_lines(svg, record, sx, sy, styles, distinct);
  const bool counted = name_weight_ends(svg, frame, last, sy, distinct);
  return weights_legend(styles, distinct, counted, last);
}

}  // namespace trainers::plot
