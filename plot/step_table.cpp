/*
 * Replays training from zero weights, one pattern at a time, and writes each step as a CSV line.
 * training_steps hands the chosen rule's learning step one weight vector that it updates in place,
 * so each step starts from the weights the step before left, across patterns and epochs alike.
 * step_table writes the header, gets the whole list of steps and passes each to add_row with its
 * label and target.
 */
#include "plot/step_table.h"

#include <cstddef>
#include <span>
#include <vector>

#include "delta/delta_training.h"
#include "perceptron/perceptron_training.h"
#include "system/shown_text.h"

namespace trainers::plot {
namespace {

// A label as a CSV field: escaped as the explanations show labels, and
// quoted, its quotes doubled, where it holds a comma, a quote or a space.
std::string label_field(std::string_view label) {
  const std::string shown = system::shown_text(label);
  // With none of the three the text goes out bare, and an empty label gives an empty field.
  // Otherwise a "b" becomes "a ""b""".
  if (shown.find_first_of(",\" ") == std::string::npos) {
    return shown;
  }
  std::string quoted = "\"";
  for (const char c : shown) {
    quoted += c;
    if (c == '"') {
      quoted += '"';
    }
  }
  quoted += '"';
  return quoted;
}

// One step's line.
void add_row(std::string& table, const TrainingStep& step, std::int64_t number,
             std::string_view label, trainset::PatternValue target) {
  table += std::to_string(step.epoch);
  table += ',';
  table += std::to_string(number);
  table += ',';
  table += std::to_string(step.pattern);
  table += ',';
  table += label_field(label);
  table += ',';
  table += step.net_input;
  table += step.output ? ",1," : ",0,";
  table += std::to_string(target);
  table += step.changed ? ",1" : ",0";
  for (const double weight : step.weights) {
    table += ',';
    table += weight_text(weight);
  }
  table += '\n';
}

}  // namespace

std::vector<TrainingStep> training_steps(const PlotSet& plot_set, Rule rule, std::int64_t epochs) {
  const trainset::TrainingSet& set = plot_set.set;
  const auto n = static_cast<std::size_t>(set.n);
  std::vector<perceptron::Weight> whole(n, 0);  // the perceptron rule's weights
  std::vector<double> real(n, 0.0);             // the delta rule's
  std::vector<TrainingStep> steps;
  for (std::int64_t epoch = 1; epoch <= epochs; ++epoch) {
    for (int k = 1; k <= set.pattern_count; ++k) {
      const trainset::PatternValue* x = plot_set.patterns.pattern(k).data();
      TrainingStep step;
      step.epoch = epoch;
      step.pattern = k;
      if (rule == Rule::perceptron) {
        // The net input as perceptron_step sums it, in 16 bits.
        const auto s = static_cast<std::int16_t>(perceptron::net_input_32(set.n, x, whole.data()));
        // The net input is taken before this call, which may change the weights; taken after it,
        // the row would pair the new weights' sum with the old step.
        step.changed = perceptron::perceptron_step(k, set, x, std::span(whole));
        step.net_input = std::to_string(s);
        // Strictly above 0, so a sum of exactly 0 gives output 0. The wrapped sum decides: 40000
        // becomes -25536 in 16 bits and gives 0.
        step.output = s > 0;
        step.weights.assign(whole.begin(), whole.end());
      } else {
        const double s = delta::net_input_in_order(set.n, x, real.data());
        step.changed = delta::delta_step(k, set, x, std::span(real)) != 0.0;
        step.net_input = weight_text(s);
        step.output = s > 0.0;
        // A copy, since the next step goes on from the same vector.
        step.weights = real;
      }
      steps.push_back(std::move(step));
    }
  }
  return steps;
}

std::string step_table(const PlotSet& plot_set, Rule rule, std::int64_t epochs,
                       const std::optional<training::Departure>& departure) {
  const auto n = static_cast<std::size_t>(plot_set.set.n);
  std::string table = "epoch,step,pattern,label,net_input,output,target,changed";
  for (std::size_t i = 1; i <= n; ++i) {
    table += ",w";
    table += std::to_string(i);
  }
  table += '\n';
  // Runs on across epochs: with 4 patterns, the first step of epoch 2 is number 5.
  std::int64_t number = 0;
  for (const TrainingStep& step : training_steps(plot_set, rule, epochs)) {
    // Patterns count from 1 and labels from 0; a pattern beyond the end of the labels gets an
    // empty one.
    const auto k = static_cast<std::size_t>(step.pattern - 1);
    const std::string_view label =
        k < plot_set.labels.size() ? std::string_view(plot_set.labels[k]) : std::string_view();
    if (departure && departure->epoch == step.epoch && departure->pattern == step.pattern) {
      table += "# warning: ";
      table += training::departure_text(*departure, label);
      table += '\n';
    }
    add_row(table, step, ++number, label, plot_set.set.target(step.pattern));
  }
  return table;
}

}  // namespace trainers::plot
