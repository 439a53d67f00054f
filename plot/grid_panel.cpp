/*
 * Paints a unit's input weights as a grid of coloured cells with a colour bar beneath.
 * draw_grid_panel first finds the largest magnitude among the input weights, then fits square
 * cells into the frame and asks diverging_colour for each fill. The bar below is built from the
 * same function, so both blend from white towards the same two end colours.
 */
#include "plot/grid_panel.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "plot/picture_text.h"

namespace trainers::plot {
namespace {

// The ends of the scale: TARGET_1 and TARGET_0, as red, green and blue.
constexpr int POSITIVE[3] = {0x00, 0x72, 0xB2};
constexpr int NEGATIVE[3] = {0xD5, 0x5E, 0x00};

// Two digits a channel, which needs values from 0 to 255: 178 gives 11 and 2, written "B2".
std::string hex_colour(const int (&rgb)[3]) {
  constexpr char DIGITS[] = "0123456789ABCDEF";
  std::string text = "#";
  for (const int c : rgb) {
    text += DIGITS[c / 16];
    text += DIGITS[c % 16];
  }
  return text;
}

}  // namespace

std::string diverging_colour(double w, double strongest) {
  // The share of the way from white to the end colour. `strongest` must be above 0 as it divides;
  // the clamp holds a larger weight at the end colour. For w = -0.5 and strongest = 1 the share is
  // 0.5 and the channels 234, 175 and 128, "#EAAF80".
  const double share = std::clamp(std::fabs(w) / strongest, 0.0, 1.0);
  const int(&end)[3] = w < 0 ? NEGATIVE : POSITIVE;
  int rgb[3];
  for (int i = 0; i < 3; ++i) {
    rgb[i] = static_cast<int>(std::lround(255 + (end[i] - 255) * share));
  }
  return hex_colour(rgb);
}

Legend draw_grid_panel(SvgFragment& svg, const Frame& frame, const PlotSet& plot_set,
                       const TrainingRecord& record, int width, int height) {
  const std::vector<double>& w = record.weights;
  double strongest = 0;
  // Stops before the last weight, the bias, which has no cell in the image; a large bias would
  // otherwise pale all the others.
  for (std::size_t i = 0; i + 1 < w.size(); ++i) {
    strongest = std::max(strongest, std::fabs(w[i]));
  }
  const double scale_room = 46;  // the colour scale under the image
  // Rounded down so that cells have whole sizes and the image stays within the frame. A 300 by 300
  // frame with 28 by 28 cells allows 10.7 across and 9.07 down, so cells are 9 wide and the image
  // 252, with 24 left on each side.
  const double cell =
      std::floor(std::min(frame.width / width, (frame.height - scale_room) / height));
  const double image_width = cell * width;
  const double left = frame.x + (frame.width - image_width) / 2;
  const double top = frame.y;
  svg.open_group("g", {{"id", "weight-grid"}, {"stroke", GRID}, {"stroke-width", 1}});
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const double v = w[static_cast<std::size_t>(row * width + column)];
      // If every input weight is 0 the cells are plain white, which also keeps diverging_colour
      // from dividing by 0.
      svg.element("rect", {{"x", left + cell * column},
                           {"y", top + cell * row},
                           {"width", cell},
                           {"height", cell},
                           {"fill", strongest > 0 ? diverging_colour(v, strongest) : "#FFFFFF"}});
    }
  }
  svg.close_group();
  svg.element("rect", {{"x", left},
                       {"y", top},
                       {"width", image_width},
                       {"height", cell * height},
                       {"fill", "none"},
                       {"stroke", MUTED}});

  // The scale: -strongest ... 0 ... strongest in eleven steps.
  const double bar_y = top + cell * height + 12;
  const double bar_width = std::min(frame.width, 220.0);
  const double bar_x = frame.x + (frame.width - bar_width) / 2;
  constexpr int STEPS = 11;
  svg.open_group("g", {{"id", "weight-scale"}, {"stroke", "none"}});
  for (int i = 0; i < STEPS; ++i) {
    // Step 0 gives -1, step 5 gives 0 and step 10 gives 1 times the end value. An odd number of
    // steps is what puts a pure white one in the middle.
    const double v = (2.0 * i / (STEPS - 1) - 1) * std::max(strongest, 1.0);
    svg.element("rect", {{"x", bar_x + bar_width * i / STEPS},
                         {"y", bar_y},
                         {"width", bar_width / STEPS},
                         {"height", 10},
                         {"fill", diverging_colour(v, std::max(strongest, 1.0))}});
  }
  svg.close_group();
  svg.element("rect", {{"x", bar_x},
                       {"y", bar_y},
                       {"width", bar_width},
                       {"height", 10},
                       {"fill", "none"},
                       {"stroke", MUTED}});
  const std::string end = weight_text(std::max(strongest, 1.0));
  svg.open_group("g", {{"fill", INK}, {"font-size", SMALL_SIZE}, {"text-anchor", "middle"}});
  svg.text_element("text", {{"x", bar_x}, {"y", bar_y + 24}}, with_minus_sign("-" + end));
  svg.text_element("text", {{"x", bar_x + bar_width / 2}, {"y", bar_y + 24}}, "0");
  svg.text_element("text", {{"x", bar_x + bar_width}, {"y", bar_y + 24}}, end);
  svg.close_group();
  return grid_legend(plot_set, record, width, height);
}

}  // namespace trainers::plot
