#pragma once

#include <cstdint>
#include <string>

#include "plot/plot_training.h"

namespace trainers::plot {

// The most steps (epochs times patterns) the table of --steps holds.
inline constexpr std::int64_t MOST_STEPS = 10'000;

// The table of every step of the first `epochs` epochs of training by
// `rule` on `plot_set` from zero weights, as CSV with a header line:
//   epoch,step,pattern,label,net_input,output,target,changed,w1,...,wn
// one line a step (a pattern learnt): the pattern's number and label (CSV
// quoted where it holds a comma, a quote or a space; bytes escaped as the
// explanations show them), the net input as the unit computes it (the
// 16-bit sum under the perceptron rule, the real sum in component order
// under the delta rule), the output 0 or 1, the target, whether the step
// changed the weights (1 or 0) and the weights after it. The steps are
// those of the rule's own learning step, which the epoch loops reproduce.
// `departure`, when given, adds its line "# warning: ..." before the step
// it happened in.
std::string step_table(const PlotSet& plot_set, Rule rule, std::int64_t epochs,
                       const std::optional<training::Departure>& departure);

}  // namespace trainers::plot
