#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "plot/chart_geometry.h"
#include "plot/picture_parts.h"
#include "plot/svg_document.h"

// The frame of a panel's plot area: its axes, or a note where it is empty.
namespace trainers::plot {

// The texts of an axis's ticks, with a typographic minus. On an axis that
// reaches 10000, round values are shortened so that a tick's text stays
// narrower than the room between ticks: 20000 as "20k", 3000000 as "3M", a
// 5000 beside them as "5k", 1500000 as "1.5M"; a tick off the grid of the
// others (the last epoch) keeps its digits.
std::vector<std::string> tick_texts(const std::vector<double>& ticks);

// Where the text of a tick of the bottom axis at `px` runs, from its left
// end to its right: centred on the tick, or ending at it (`at_end`) where
// centred it would run past `right`, the frame's right side, into the next
// panel.
struct TickTextPlace {
  Range extent;
  bool at_end = false;
};
TickTextPlace x_tick_place(std::string_view text, double px, double right);

// The frame, grid lines, ticks and their values along the bottom and (when
// `y_ticks` is not empty) the left side, and the axis titles. A value at the
// right end is kept from running past the panel. The x ticks' texts are
// `x_texts` when given, one a tick, else tick_texts'.
void draw_axes(SvgFragment& svg, const Frame& frame, const Scale& sx,
               const std::vector<double>& x_ticks, const std::string& x_title, const Scale& sy,
               const std::vector<double>& y_ticks, const std::string& y_title,
               const std::vector<std::string>& x_texts = {});

// A message of one or more lines in the middle of an empty plot area.
void draw_empty_note(SvgFragment& svg, const Frame& frame, const std::vector<std::string>& lines);

}  // namespace trainers::plot
