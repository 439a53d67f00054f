#pragma once

#include "plot/picture_legend.h"
#include "plot/picture_parts.h"
#include "plot/plot_training.h"
#include "plot/svg_document.h"

namespace trainers::plot {

// Two inputs: the plane x1 × x2 in `frame` with the patterns, the line
// after the last epoch and those after earlier ones, and the side where the
// unit fires; for a conflict, the hulls of its two targets. Returns the
// panel's legend.
Legend draw_plane_panel(SvgFragment& svg, const Frame& frame, const PlotSet& plot_set,
                        const TrainingRecord& record);

}  // namespace trainers::plot
