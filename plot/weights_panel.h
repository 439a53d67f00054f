#pragma once

#include "plot/picture_legend.h"
#include "plot/picture_parts.h"
#include "plot/plot_training.h"
#include "plot/svg_document.h"

namespace trainers::plot {

// No picture of the patterns (no input, or more than two): each weight
// after each epoch as a line in `frame`, named at its right end. Returns
// the panel's legend.
Legend draw_weights_panel(SvgFragment& svg, const Frame& frame, const PlotSet& plot_set,
                          const TrainingRecord& record);

}  // namespace trainers::plot
