#pragma once

#include "plot/picture_legend.h"
#include "plot/picture_parts.h"
#include "plot/plot_training.h"
#include "plot/svg_document.h"

namespace trainers::plot {

// The input weights after the last epoch as an image of `width` × `height`
// cells in `frame`, row by row from the top left (w1 the first cell), each
// coloured on a diverging scale: white for 0, blue for the strongest
// positive weight, vermilion for as strong a negative one; the scale under
// it. REQUIRES: width × height is the number of inputs. Returns the panel's
// legend.
Legend draw_grid_panel(SvgFragment& svg, const Frame& frame, const PlotSet& plot_set,
                       const TrainingRecord& record, int width, int height);

// The colour of weight `w` on the scale whose ends are -`strongest` and
// `strongest` (greater than 0): "#FFFFFF" for 0.
std::string diverging_colour(double w, double strongest);

}  // namespace trainers::plot
