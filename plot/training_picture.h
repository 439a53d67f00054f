#pragma once

#include <string>
#include <string_view>

#include "plot/plot_training.h"

namespace plot {

// The SVG picture of the run `record` on `plot_set`, read from the training
// text named `text_name`: a title with the outcome and the weights, the
// patterns with the separating line (two inputs) or the threshold (one
// input) or else the weights per epoch, and the mistakes per epoch. The same
// arguments always give the same bytes.
std::string training_picture(std::string_view text_name, const PlotSet& plot_set,
                             const TrainingRecord& record);

}  // namespace plot
