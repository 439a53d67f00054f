#pragma once

#include <string>
#include <string_view>

#include "plot/plot_training.h"

namespace trainers::plot {

// The most steps a page steps through one by one; a longer run is stepped
// through by epochs alone.
inline constexpr std::int64_t MOST_PAGE_STEPS = 2'000;

// One self-contained HTML page (no network, no script from elsewhere) that
// steps through the run `record` on `plot_set`: a slider and buttons over
// its epochs (and its steps, for a run of at most MOST_PAGE_STEPS), the
// line (two inputs), the threshold (one input) or the weights as they stand
// there, the errors of every epoch with the one shown marked, the pattern of
// each correction marked, and the proof of a refused set; `picture`, the
// SVG of the whole run, under it. The page's address picks its place:
// "#epoch=N" or "#step=S"; what it shows is also written in the attributes
// of its element "state" (data-epoch, data-errors, data-weights, and
// data-step, data-pattern, data-changed for a step), for scripts and
// tests. The same run gives the same bytes.
std::string html_page(std::string_view text_name, const PlotSet& plot_set,
                      const TrainingRecord& record, const std::string& picture);

}  // namespace trainers::plot
