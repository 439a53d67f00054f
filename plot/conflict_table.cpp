#include "plot/conflict_table.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "plot/picture_text.h"

namespace plot {
namespace {

constexpr double ROW_STEP = 17;

// `text` cut at the last space that leaves it, with "...", within `width`.
std::string fitted(const std::string& text, double width, double size) {
  if (text_width(text, size) <= width) {
    return text;
  }
  std::string cut = text;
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
  for (int i = 0; i + 1 < plot_set.set.n; ++i) {
    text +=
        join({i > 0 ? " " : "", with_minus_sign(std::to_string(x[static_cast<std::size_t>(i)]))});
  }
  return text;
}

}  // namespace

Legend draw_conflict_table(SvgFragment& svg, const Frame& frame, const PlotSet& plot_set,
                           const TrainingRecord& record) {
  const bool proof = record.multipliers.size() == record.conflict.size();
  // The table takes the whole half of the picture.
  const double left = 20;
  const double right = PANEL_WIDTH - 12;
  const double pattern_x = left;
  const double inputs_x = left + 96;
  const double multiplier_x = right;
  const double target_x = proof ? right - 58 : right;
  const double inputs_width = target_x - 46 - inputs_x;
  const std::size_t rows_room = static_cast<std::size_t>((frame.height - ROW_STEP) / ROW_STEP);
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
                       shown_bytes(record.multipliers[i], 10));
    }
    y += ROW_STEP;
  }
  if (rows < record.conflict.size()) {
    svg.text_element(
        "text", {{"x", pattern_x}, {"y", y}, {"fill", MUTED}},
        join({"... and ", std::to_string(record.conflict.size() - rows), " more patterns"}));
  }
  svg.close_group();
  return conflict_table_legend(plot_set, record, proof);
}

}  // namespace plot
