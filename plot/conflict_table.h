#pragma once

#include "plot/picture_legend.h"
#include "plot/picture_parts.h"
#include "plot/plot_training.h"
#include "plot/svg_document.h"

namespace trainers::plot {

// A set of more than two inputs that no weights separate: its conflict as
// a table in `frame`, one row a pattern (its label and number, its inputs,
// its target and, when the proof is known, its multiplier in the identity
// that proves the conflict), from the left of the picture to `right`.
// Returns the panel's legend.
Legend draw_conflict_table(SvgFragment& svg, const Frame& frame, const PlotSet& plot_set,
                           const TrainingRecord& record, double right);

}  // namespace trainers::plot
