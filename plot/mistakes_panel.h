#pragma once

#include "plot/picture_legend.h"
#include "plot/picture_parts.h"
#include "plot/plot_training.h"
#include "plot/svg_document.h"

namespace trainers::plot {

// The mistakes of every epoch (errors of the delta rule, corrections of the
// perceptron rule) as columns in `frame`, the repeating epochs marked.
// Returns the panel's legend.
Legend draw_mistakes_panel(SvgFragment& svg, const Frame& frame, const PlotSet& plot_set,
                           const TrainingRecord& record, bool log_epochs = false);

}  // namespace trainers::plot
