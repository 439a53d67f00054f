#pragma once

#include <string>
#include <vector>

#include "plot/svg_document.h"

// The legends under the panels: lines of a symbol and a text.
namespace trainers::plot {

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
    hulls,       // the conflict's hulls that are segments
    hull_areas,  // the conflict's hulls that are areas
    spans,       // the conflict's spans on the axis of one input
    boundary,    // the final line or threshold with its edge on the side of output 0
    on_line,     // a pattern exactly on it
    wrap,        // the epoch where the 16-bit sums first wrapped
    grid_positive,
    grid_negative,
    bars,
    fewest_bars,
    repeat_band,
    colour_scale,  // the lines of earlier epochs, coloured by epoch
    mean_line,     // the mean mistakes per epoch of each column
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
Legend wrapped(const Legend& legend, double width);

// The height the legend takes, one LINE_STEP a line.
double legend_height(const Legend& legend);

// Draws the legend's lines from (x, baseline y) downwards.
void draw_legend(SvgFragment& svg, const Legend& legend, double x, double y);

}  // namespace trainers::plot
