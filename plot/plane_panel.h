#pragma once

#include <optional>

#include "plot/chart_geometry.h"
#include "plot/picture_legend.h"
#include "plot/picture_parts.h"
#include "plot/plot_training.h"
#include "plot/svg_document.h"

namespace trainers::plot {

// Two inputs: the plane x1 × x2 in `frame` with the patterns, the line
// after the last epoch and those after earlier ones, and the side where the
// unit fires; for a conflict, the hulls of its two targets. Returns the
// panel's legend. The plane shown is `view` when given (x and y), else
// the patterns and the lines near them.
Legend draw_plane_panel(SvgFragment& svg, const Frame& frame, const PlotSet& plot_set,
                        const TrainingRecord& record, const std::optional<Range>& view_x = {},
                        const std::optional<Range>& view_y = {});

}  // namespace trainers::plot
