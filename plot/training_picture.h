#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "plot/chart_geometry.h"
#include "plot/plot_training.h"

namespace trainers::plot {

// The input weights as an image of `width` × `height` cells, row by row.
struct GridShape {
  int width = 0;
  int height = 0;
};

// The data ranges a panel of patterns is held to: x1's, and x2's for the
// plane of two inputs.
struct PlaneRanges {
  Range x;
  std::optional<Range> y = std::nullopt;
};

// How the picture is to be drawn, beyond the run itself.
struct PictureChoices {
  std::optional<GridShape> grid = std::nullopt;    // the input weights as an image
  bool slide = false;                              // larger type, the legend's symbols only
  std::optional<PlaneRanges> view = std::nullopt;  // the patterns' panel held to these
  bool log_epochs = false;                         // the chart's epochs on a logarithmic axis
};

// The picture's width in pixels: a slide is laid out narrower, so that the
// same type is larger beside it.
int picture_width(const PictureChoices& choices);

// The SVG picture of the run `record` on `plot_set`, read from the training
// text named `text_name`: a title with the outcome and the weights, the
// patterns with the separating line (two inputs) or the threshold (one
// input) or else the weights per epoch, and the mistakes per epoch. The same
// arguments always give the same bytes.
std::string training_picture(std::string_view text_name, const PlotSet& plot_set,
                             const TrainingRecord& record, const PictureChoices& choices = {});

}  // namespace trainers::plot
