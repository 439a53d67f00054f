#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "plot/plot_training.h"

namespace trainers::plot {

// The input weights as an image of `width` × `height` cells, row by row.
struct GridShape {
  int width = 0;
  int height = 0;
};

// How the picture is to be drawn, beyond the run itself.
struct PictureChoices {
  std::optional<GridShape> grid = std::nullopt;  // the input weights as an image
};

// The SVG picture of the run `record` on `plot_set`, read from the training
// text named `text_name`: a title with the outcome and the weights, the
// patterns with the separating line (two inputs) or the threshold (one
// input) or else the weights per epoch, and the mistakes per epoch. The same
// arguments always give the same bytes.
std::string training_picture(std::string_view text_name, const PlotSet& plot_set,
                             const TrainingRecord& record, const PictureChoices& choices = {});

}  // namespace trainers::plot
