#pragma once

#include <span>
#include <vector>

#include "plot/chart_geometry.h"
#include "plot/picture_parts.h"
#include "plot/plot_training.h"
#include "plot/svg_document.h"

// The patterns as the panels of one and two inputs draw them: markers,
// rings around those the outcome names, labels. `places` holds the pixel
// position of pattern k at places[k - 1].
namespace plot {

// The places of the conflict's patterns of target `target`.
std::vector<Point> conflict_places(const PlotSet& plot_set, const TrainingRecord& record,
                                   trainset::PatternValue target, std::span<const Point> places);

// Draws the patterns, grouped by place, with rings and labels. Returns how
// many labels found no room.
int draw_patterns(SvgFragment& svg, const PlotSet& plot_set, const TrainingRecord& record,
                  LabelPlacer& placer, std::span<const Point> places);

}  // namespace plot
