#pragma once

#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "plot/chart_geometry.h"
#include "plot/picture_parts.h"
#include "plot/plot_training.h"
#include "plot/svg_document.h"

// The patterns as the panels of one and two inputs draw them: markers,
// rings around those the outcome names, labels. `places` holds the pixel
// position of pattern k at places[k - 1].
namespace trainers::plot {

// The places of the conflict's patterns of target `target`.
std::vector<Point> conflict_places(const PlotSet& plot_set, const TrainingRecord& record,
                                   trainset::PatternValue target, std::span<const Point> places);

// What draw_patterns drew, for the legend.
struct PatternsDrawn {
  int left_out = 0;      // patterns whose label found no room
  int outside_view = 0;  // patterns outside the plot area (a view asked for), not drawn
  int on_line = 0;       // patterns exactly on the final line or threshold
  bool shared = false;   // a place holds more than one pattern
  // The first two patterns of the same inputs with targets 0 and 1, which
  // no weights can part, in text order.
  std::optional<std::pair<int, int>> clash = std::nullopt;
};

// The first two patterns of the set with the same inputs, one of target 0
// and one of target 1 (the first such later pattern, with the first
// earlier one), in text order.
std::optional<std::pair<int, int>> same_inputs_clash(const PlotSet& plot_set);

// True when pattern k lies exactly on the boundary of the final weights of
// a run that trained: w·x = 0, where the unit gives 0.
bool on_final_line(const PlotSet& plot_set, const TrainingRecord& record, int k);

// Draws the patterns, grouped by place, with rings, marks on the final line
// and labels: at one place, each target among the patterns has its marker,
// side by side, and the label starts with their count ("×2: ..."). Places
// outside the plot area of `placer` (a view asked for) are left out.
PatternsDrawn draw_patterns(SvgFragment& svg, const PlotSet& plot_set, const TrainingRecord& record,
                            LabelPlacer& placer, std::span<const Point> places);

}  // namespace trainers::plot
