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
#include "plot/svg_document.h"

namespace plot {
namespace {

using trainset::PatternValue;

// Sizes in pixels.
constexpr int WIDTH = 880;
constexpr double PANEL_WIDTH = WIDTH / 2.0;
constexpr std::string_view FONT = "DejaVu Sans, Verdana, Arial, sans-serif";
constexpr int FONT_SIZE = 13;
constexpr int SMALL_SIZE = 11;
constexpr double LINE_STEP = 18;  // between legend lines
// A generous average advance of the fonts above, as a share of the size,
// so that estimated text boxes are never smaller than the drawn text.
constexpr double CHAR_WIDTH = 0.64;

// Colours that colour-blind readers tell apart too; every target also has
// its own shape.
constexpr std::string_view TARGET_1 = "#0072B2";      // blue: filled circle
constexpr std::string_view TARGET_0 = "#D55E00";      // vermilion: hollow square
constexpr std::string_view OTHER_TARGET = "#6E6E6E";  // grey: hollow diamond
constexpr std::string_view FIRES = "#D7E7F5";         // light blue: where the unit fires
constexpr std::string_view INK = "#1A1A1A";
constexpr std::string_view MUTED = "#595959";
constexpr std::string_view GRID = "#E6E6E6";
constexpr std::string_view BARS = "#4D4D4D";
constexpr std::string_view FEWEST_BARS = "#B3B3B3";
constexpr std::string_view REPEAT_BAND = "#F3E3A6";
// Lines after earlier epochs are dashed, so that they never pass for grid lines.
constexpr std::string_view EARLIER_DASH = "5 3";
// Lines of the weights, in the order of the weights (the bias weight is INK).
constexpr std::string_view WEIGHT_COLOURS[] = {"#0072B2", "#D55E00", "#009E73",
                                               "#CC79A7", "#E69F00", "#56B4E9"};
constexpr std::string_view WEIGHT_DASHES[] = {"", "6 3", "2 2", "8 3 2 3", "4 4", "1 3"};

// Estimated width of `text` (UTF-8) at `size`.
double text_width(std::string_view text, double size) {
  std::size_t characters = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++characters;
    }
  }
  return static_cast<double>(characters) * size * CHAR_WIDTH;
}

// The box of a text of `size` drawn at (x, baseline) with `anchor`.
Box text_box(std::string_view text, double x, double baseline, std::string_view anchor,
             double size) {
  const double width = text_width(text, size);
  const double left = anchor == "end" ? x - width : anchor == "middle" ? x - width / 2 : x;
  return {left, baseline - size * 0.8, left + width, baseline + size * 0.25};
}

// A value as shown on an axis or in a sentence, with a typographic minus.
std::string shown_number(const std::string& text) {
  return !text.empty() && text[0] == '-' ? join({"\u2212", std::string_view(text).substr(1)})
                                         : text;
}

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

// Which shape and colour a target is drawn in.
enum class Marker { target_1, target_0, other };

Marker marker_of(PatternValue target) {
  return target == 1 ? Marker::target_1 : target == 0 ? Marker::target_0 : Marker::other;
}

// Draws the marker of a pattern centred at (x, y), `scale` times the usual
// size (smaller where many patterns crowd).
void draw_marker(SvgFragment& svg, Marker marker, double x, double y, double scale = 1) {
  switch (marker) {
    case Marker::target_1:
      svg.element("circle", {{"cx", x}, {"cy", y}, {"r", 5.5 * scale}, {"fill", TARGET_1}});
      break;
    case Marker::target_0:
      svg.element("rect", {{"x", x - 6 * scale},
                           {"y", y - 6 * scale},
                           {"width", 12 * scale},
                           {"height", 12 * scale},
                           {"fill", "#FFFFFF"},
                           {"fill-opacity", 0.6},
                           {"stroke", TARGET_0},
                           {"stroke-width", 2 * scale}});
      break;
    case Marker::other: {
      const std::string side = number_text(7 * scale);
      const std::string back = number_text(-7 * scale);
      svg.element("path",
                  {{"d", join({"M", number_text(x), " ", number_text(y - 7 * scale), " l", side,
                               " ", side, " l", back, " ", side, " l", back, " ", back, " z"})},
                   {"fill", "none"},
                   {"stroke", OTHER_TARGET},
                   {"stroke-width", 2 * scale}});
      break;
    }
  }
}

// A ring around a pattern named in the outcome.
void draw_ring(SvgFragment& svg, double x, double y, double scale) {
  svg.element("circle", {{"cx", x},
                         {"cy", y},
                         {"r", 12 * scale},
                         {"fill", "none"},
                         {"stroke", INK},
                         {"stroke-width", 1.5},
                         {"stroke-dasharray", "3 2"}});
}

// One line of a legend: a symbol and its text.
struct LegendLine {
  enum class Symbol {
    none,
    target_1,
    target_0,
    other_target,
    fires,
    final_line,
    earlier_lines,
    path,
    ring,
    bars,
    fewest_bars,
    repeat_band,
    weight
  };
  Symbol symbol = Symbol::none;
  std::string text;
  std::string colour = {};  // Symbol::weight
  std::string dash = {};    // Symbol::weight
  bool continued = false;   // the rest of the line above, which was too long
};

using Legend = std::vector<LegendLine>;

// The legend with every text longer than `width` pixels broken at spaces
// into continued lines.
Legend wrapped(const Legend& legend, double width) {
  Legend lines;
  for (const LegendLine& line : legend) {
    const double room = line.symbol == LegendLine::Symbol::none ? width : width - 26;
    LegendLine current = line;
    current.text.clear();
    std::string_view rest = line.text;
    while (!rest.empty()) {
      const std::size_t space = rest.find(' ');
      const std::string_view word = rest.substr(0, space);
      const std::string candidate =
          current.text.empty() ? std::string(word) : join({current.text, " ", word});
      if (!current.text.empty() && text_width(candidate, FONT_SIZE) > room) {
        lines.push_back(current);
        current = {LegendLine::Symbol::none, std::string(word)};
        current.continued = line.symbol != LegendLine::Symbol::none;
      } else {
        current.text = candidate;
      }
      rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }
    lines.push_back(current);
  }
  return lines;
}

double legend_height(const Legend& legend) {
  return static_cast<double>(legend.size()) * LINE_STEP;
}

void draw_legend(SvgFragment& svg, const Legend& legend, double x, double y) {
  using Symbol = LegendLine::Symbol;
  for (const LegendLine& line : legend) {
    const double mid = y - 4.5;  // the middle of the text's small letters
    const double sx = x + 9;     // the middle of the symbol
    switch (line.symbol) {
      case Symbol::none:
        break;
      case Symbol::target_1:
        draw_marker(svg, Marker::target_1, sx, mid);
        break;
      case Symbol::target_0:
        draw_marker(svg, Marker::target_0, sx, mid);
        break;
      case Symbol::other_target:
        draw_marker(svg, Marker::other, sx, mid);
        break;
      case Symbol::fires:
        svg.element("rect", {{"x", x},
                             {"y", mid - 6},
                             {"width", 18},
                             {"height", 12},
                             {"fill", FIRES},
                             {"stroke", "#9DBFDD"}});
        break;
      case Symbol::final_line:
        svg.element("line", {{"x1", x},
                             {"y1", mid},
                             {"x2", x + 18},
                             {"y2", mid},
                             {"stroke", INK},
                             {"stroke-width", 2.2}});
        break;
      case Symbol::earlier_lines:
        svg.element("line", {{"x1", x},
                             {"y1", mid},
                             {"x2", x + 18},
                             {"y2", mid},
                             {"stroke", MUTED},
                             {"stroke-opacity", 0.5},
                             {"stroke-width", 1.4},
                             {"stroke-dasharray", EARLIER_DASH}});
        break;
      case Symbol::path:
        svg.element("line", {{"x1", x},
                             {"y1", mid + 4},
                             {"x2", x + 18},
                             {"y2", mid - 4},
                             {"stroke", MUTED},
                             {"stroke-width", 1.4}});
        svg.element("circle", {{"cx", sx}, {"cy", mid}, {"r", 2.5}, {"fill", MUTED}});
        break;
      case Symbol::ring:
        svg.element("circle", {{"cx", sx},
                               {"cy", mid},
                               {"r", 7},
                               {"fill", "none"},
                               {"stroke", INK},
                               {"stroke-width", 1.5},
                               {"stroke-dasharray", "3 2"}});
        break;
      case Symbol::bars:
        svg.element("rect",
                    {{"x", x + 4}, {"y", mid - 6}, {"width", 10}, {"height", 12}, {"fill", BARS}});
        break;
      case Symbol::fewest_bars:
        svg.element(
            "rect",
            {{"x", x + 4}, {"y", mid - 6}, {"width", 10}, {"height", 12}, {"fill", FEWEST_BARS}});
        break;
      case Symbol::repeat_band:
        svg.element(
            "rect",
            {{"x", x}, {"y", mid - 6}, {"width", 18}, {"height", 12}, {"fill", REPEAT_BAND}});
        break;
      case Symbol::weight:
        if (line.dash.empty()) {
          svg.element("line", {{"x1", x},
                               {"y1", mid},
                               {"x2", x + 18},
                               {"y2", mid},
                               {"stroke", line.colour},
                               {"stroke-width", 2}});
        } else {
          svg.element("line", {{"x1", x},
                               {"y1", mid},
                               {"x2", x + 18},
                               {"y2", mid},
                               {"stroke", line.colour},
                               {"stroke-width", 2},
                               {"stroke-dasharray", line.dash}});
        }
        break;
    }
    const double text_x = line.symbol == Symbol::none && !line.continued ? x : x + 26;
    svg.text_element("text", {{"x", text_x}, {"y", y}, {"fill", INK}}, line.text);
    y += LINE_STEP;
  }
}

// The plot area of a panel, in pixels.
struct Frame {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  double right() const { return x + width; }
  double bottom() const { return y + height; }
  Box box() const { return {x, y, right(), bottom()}; }
};

// Text of a tick value; `step` tells how many decimals it needs.
// The texts of an axis's ticks. Large round values are shortened alike on
// the whole axis, so that a tick's text stays narrower than the room between
// ticks: 20000 as "20k", 3000000 as "3M" (a 5000 beside them as "5k").
std::vector<std::string> tick_texts(const std::vector<double>& ticks) {
  double largest = 0;
  for (const double t : ticks) {
    largest = std::max(largest, std::fabs(t));
  }
  const double step = ticks.size() >= 2 ? ticks[1] - ticks[0] : 1;
  // The decision is the grid's, the multiples of the step; an extra tick off
  // the grid (the last epoch) keeps its digits unless it is round too.
  auto on_grid = [&](double t) { return std::fmod(t, step) == 0; };
  for (const auto& [unit, least, suffix] : {std::tuple{1e6, 1e6, "M"}, std::tuple{1e3, 1e4, "k"}}) {
    const bool round = std::all_of(ticks.begin(), ticks.end(), [&](double t) {
      return !on_grid(t) || std::fmod(t, unit) == 0;
    });
    if (largest >= least && round) {
      std::vector<std::string> texts;
      for (const double t : ticks) {
        texts.push_back(t == 0 ? "0"
                        : std::fmod(t, unit) == 0
                            ? join({shown_number(number_text(t / unit, 0)), suffix})
                            : shown_number(number_text(t, 0)));
      }
      return texts;
    }
  }
  const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
  std::vector<std::string> texts;
  for (const double t : ticks) {
    texts.push_back(shown_number(number_text(t, decimals)));
  }
  return texts;
}

// The frame, grid lines, ticks and their values along the bottom and (when
// `y_ticks` is not empty) the left side, and the axis titles.
void draw_axes(SvgFragment& svg, const Frame& frame, const Scale& sx,
               const std::vector<double>& x_ticks, const std::string& x_title, const Scale& sy,
               const std::vector<double>& y_ticks, const std::string& y_title) {
  svg.open_group("g", {{"stroke", GRID}, {"stroke-width", 1}});
  for (const double t : x_ticks) {
    const double px = sx.at(t);
    svg.element("line", {{"x1", px}, {"y1", frame.y}, {"x2", px}, {"y2", frame.bottom()}});
  }
  for (const double t : y_ticks) {
    const double py = sy.at(t);
    svg.element("line", {{"x1", frame.x}, {"y1", py}, {"x2", frame.right()}, {"y2", py}});
  }
  svg.close_group();
  svg.element("rect", {{"x", frame.x},
                       {"y", frame.y},
                       {"width", frame.width},
                       {"height", frame.height},
                       {"fill", "none"},
                       {"stroke", MUTED}});
  svg.open_group("g", {{"fill", INK}, {"font-size", SMALL_SIZE}});
  const std::vector<std::string> x_texts = tick_texts(x_ticks);
  for (std::size_t i = 0; i < x_ticks.size(); ++i) {
    const double px = sx.at(x_ticks[i]);
    svg.element("line", {{"x1", px},
                         {"y1", frame.bottom()},
                         {"x2", px},
                         {"y2", frame.bottom() + 5},
                         {"stroke", MUTED}});
    // A value at the right end is kept from running past the panel.
    const std::string& text = x_texts[i];
    const bool at_end = px + text_width(text, SMALL_SIZE) / 2 > frame.right() + 16;
    svg.text_element("text",
                     {{"x", at_end ? px + 4 : px},
                      {"y", frame.bottom() + 17},
                      {"text-anchor", at_end ? "end" : "middle"}},
                     text);
  }
  const std::vector<std::string> y_texts = tick_texts(y_ticks);
  for (std::size_t i = 0; i < y_ticks.size(); ++i) {
    const double py = sy.at(y_ticks[i]);
    svg.element("line",
                {{"x1", frame.x - 5}, {"y1", py}, {"x2", frame.x}, {"y2", py}, {"stroke", MUTED}});
    svg.text_element("text", {{"x", frame.x - 8}, {"y", py + 4}, {"text-anchor", "end"}},
                     y_texts[i]);
  }
  svg.close_group();
  svg.text_element("text",
                   {{"x", frame.x + frame.width / 2},
                    {"y", frame.bottom() + 34},
                    {"text-anchor", "middle"},
                    {"fill", INK}},
                   x_title);
  if (!y_title.empty()) {
    const double tx = frame.x - 50;
    const double ty = frame.y + frame.height / 2;
    svg.text_element(
        "text",
        {{"x", tx},
         {"y", ty},
         {"text-anchor", "middle"},
         {"fill", INK},
         {"transform", join({"rotate(-90 ", number_text(tx), " ", number_text(ty), ")"})}},
        y_title);
  }
}

// A message in the middle of an empty plot area.
void draw_empty_note(SvgFragment& svg, const Frame& frame, const std::string& text) {
  svg.element("rect", {{"x", frame.x},
                       {"y", frame.y},
                       {"width", frame.width},
                       {"height", frame.height},
                       {"fill", "#FAFAFA"},
                       {"stroke", MUTED}});
  svg.text_element("text",
                   {{"x", frame.x + frame.width / 2},
                    {"y", frame.y + frame.height / 2},
                    {"text-anchor", "middle"},
                    {"fill", MUTED}},
                   text);
}

// Places texts where they overlap nothing placed so far and stay inside the
// plot area.
class LabelPlacer {
 public:
  explicit LabelPlacer(const Frame& frame) : frame_(frame.box()) {}

  void take(const Box& box) { taken_.push_back(box); }
  // Segments that labels should rather not cross.
  void avoid(Point p, Point q) { segments_.emplace_back(p, q); }

  struct Spot {
    double x;
    double y;
    std::string_view anchor;
  };

  // The first of `spots` where `text` fits, preferring spots that cross no
  // avoided segment; marks it taken.
  // `may_cross` false: only spots that cross no avoided segment will do.
  std::optional<Spot> place(std::string_view text, double size, const std::vector<Spot>& spots,
                            bool may_cross = true) {
    for (const bool strict : {true, false}) {
      if (!strict && !may_cross) {
        break;
      }
      for (const Spot& spot : spots) {
        const Box box = text_box(text, spot.x, spot.y, spot.anchor, size);
        if (!box.inside(inner()) || collides(box) || (strict && crosses_segment(box))) {
          continue;
        }
        taken_.push_back(box);
        return spot;
      }
    }
    return std::nullopt;
  }

 private:
  Box inner() const { return {frame_.x0 + 2, frame_.y0 + 2, frame_.x1 - 2, frame_.y1 - 2}; }
  bool collides(const Box& box) const {
    return std::any_of(taken_.begin(), taken_.end(), [&](const Box& b) { return b.overlaps(box); });
  }
  bool crosses_segment(const Box& box) const {
    return std::any_of(segments_.begin(), segments_.end(),
                       [&](const auto& s) { return segment_crosses(s.first, s.second, box); });
  }

  Box frame_;
  std::vector<Box> taken_;
  std::vector<std::pair<Point, Point>> segments_;
};

// Spots around a marker at (x, y), the nearest first.
std::vector<LabelPlacer::Spot> spots_around(double x, double y) {
  return {{x + 11, y + 4, "start"}, {x - 11, y + 4, "end"},  {x, y - 12, "middle"},
          {x, y + 21, "middle"},    {x + 9, y - 9, "start"}, {x + 9, y + 18, "start"},
          {x - 9, y - 9, "end"},    {x - 9, y + 18, "end"},  {x + 16, y + 4, "start"},
          {x - 16, y + 4, "end"},   {x, y - 18, "middle"},   {x, y + 27, "middle"}};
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

// The area of a polygon.
double area(const std::vector<Point>& polygon) {
  double twice = 0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Point p = polygon[i];
    const Point q = polygon[(i + 1) % polygon.size()];
    twice += p.x * q.y - q.x * p.y;
  }
  return std::fabs(twice) / 2;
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
    fires_share = area(fires) / ((xr.hi - xr.lo) * (yr.hi - yr.lo));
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

  const int left_out = draw_patterns(svg, plot_set, record, placer, [&](int k) {
    const auto x = plot_set.pattern(k);
    return pixel({static_cast<double>(x[0]), static_cast<double>(x[1])});
  });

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
  const int left_out = draw_patterns(svg, plot_set, record, placer,
                                     [&](int k) { return places[static_cast<std::size_t>(k)]; });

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
    draw_empty_note(svg, frame, "no epoch: training was not started");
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
Legend draw_mistakes(SvgFragment& svg, const Frame& frame, const TrainingRecord& record) {
  Legend legend;
  const std::string word(mistakes_word(record.rule));
  if (record.epochs == 0) {
    draw_empty_note(svg, frame, "no epoch: training was not started");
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
  std::string start = record.epochs > 0
                          ? join({"weights after epoch ", std::to_string(record.epochs), ": ("})
                          : "weights before training: (";
  std::vector<std::string> lines{start};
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
      return join({"no weight vector separates patterns ", number_list(record.conflict)});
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
    case Ending::unreachable_target:
      consequence = "so training would never end: it was not started";
      break;
  }
  const std::vector<std::string> weights = weight_lines(record, WIDTH - 40, 3);

  // Vertical layout: title block, then the two panels side by side with
  // their legends under them.
  const double title_height =
      58 + LINE_STEP * static_cast<double>(weights.size()) + (consequence.empty() ? 0 : LINE_STEP);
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
  body.text_element("text",
                    {{"id", "outcome"}, {"x", 20}, {"y", 54}, {"font-size", 15}, {"fill", INK}},
                    outcome_sentence(plot_set, record));
  double y = 54 + LINE_STEP + 2;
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
  const Legend right_parts = draw_mistakes(body, right_frame, record);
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
                      join({heading, ": ", outcome_sentence(plot_set, record)}), body);
}

}  // namespace plot
