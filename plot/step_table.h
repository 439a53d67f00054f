#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plot/plot_training.h"

namespace trainers::plot {

// One step of training: pattern k learnt in an epoch.
struct TrainingStep {
  std::int64_t epoch = 0;
  int pattern = 0;
  std::string net_input;  // as the unit computes it, in decimal
  bool output = false;
  bool changed = false;         // the step changed the weights
  std::vector<double> weights;  // after the step
};

// Every step of the first `epochs` epochs of training by `rule` on
// `plot_set` from zero weights, by the rule's own learning step (see
// step_table).
std::vector<TrainingStep> training_steps(const PlotSet& plot_set, Rule rule, std::int64_t epochs);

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
