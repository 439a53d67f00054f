#pragma once

#include <optional>

#include "plot/chart_geometry.h"
#include "plot/picture_legend.h"
#include "plot/picture_parts.h"
#include "plot/plot_training.h"
#include "plot/svg_document.h"

namespace trainers::plot {

// One input: the patterns on the x1 axis in `frame`, the threshold after
// the last epoch and the side where the unit fires, and above them the
// threshold after each epoch, the first epoch at the top; for a conflict,
// the spans of its two targets. Returns the panel's legend. The axis shown
// is `view` when given, else the patterns and the thresholds near them.
Legend draw_threshold_panel(SvgFragment& svg, const Frame& frame, const PlotSet& plot_set,
                            const TrainingRecord& record, const std::optional<Range>& view = {});

}  // namespace trainers::plot
