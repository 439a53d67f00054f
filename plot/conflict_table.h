#pragma once

#include <cstddef>
#include <optional>

#include "plot/picture_legend.h"
#include "plot/picture_parts.h"
#include "plot/picture_text.h"
#include "plot/plot_training.h"
#include "plot/svg_document.h"

namespace trainers::plot {

// A set of more than two inputs that no weights separate: its conflict as
// a table in `frame`, one row a pattern (its label and number, its inputs,
// its target and, when the proof is known, its multiplier in the identity
// that proves the conflict), from the left of the picture to `right`, and,
// when `plane_below`, the conflict under it where it lies in a plane or on
// a line (conflict_flat) and there is room. Returns the panel's legend.
Legend draw_conflict_table(SvgFragment& svg, const Frame& frame, const PlotSet& plot_set,
                           const TrainingRecord& record, double right, bool plane_below = true);

// How a conflict of more than two inputs lies flat: in a plane (or on a
// line) that two of its inputs, `a` and `b`, chart one to one, so that it
// can be drawn over them. `varying_two` when only those two vary.
struct ConflictFlat {
  std::size_t a = 0;
  std::size_t b = 0;
  bool line = false;         // on a line: b is any other input
  bool varying_two = false;  // the other inputs the same in every pattern
};

// The flat the conflict of `record` lies in, if it is at most a plane.
std::optional<ConflictFlat> conflict_flat(const PlotSet& plot_set, const TrainingRecord& record);

// The rows the table of the conflict of `record` takes in a frame of
// `height`, its heading and a line of patterns left out included.
double conflict_table_height(const TrainingRecord& record, double height);

// The conflict drawn over its flat in `frame`, with its title above at
// `title_y`, for the panel beside the table. Returns the legend's line of
// its hulls (conflict_table_legend gives it with the table's).
PlaneOfConflict draw_conflict_flat(SvgFragment& svg, const Frame& frame, double title_y,
                                   const PlotSet& plot_set, const TrainingRecord& record,
                                   const ConflictFlat& flat);

}  // namespace trainers::plot
