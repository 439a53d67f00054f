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

// One step's line after its net input's text.
template <typename Weight>
void add_row(std::string& table, std::int64_t epoch, std::int64_t step, int k,
             std::string_view label, const std::string& net_input, bool output,
             trainset::PatternValue target, bool changed, std::span<const Weight> w) {
  table += std::to_string(epoch);
  table += ',';
  table += std::to_string(step);
  table += ',';
  table += std::to_string(k);
  table += ',';
  table += label_field(label);
  table += ',';
  table += net_input;
  table += output ? ",1," : ",0,";
  table += std::to_string(target);
  table += changed ? ",1" : ",0";
  for (const Weight weight : w) {
    table += ',';
    table += weight_text(static_cast<double>(weight));
  }
  table += '\n';
}

}  // namespace

std::string step_table(const PlotSet& plot_set, Rule rule, std::int64_t epochs,
                       const std::optional<training::Departure>& departure) {
  const trainset::TrainingSet& set = plot_set.set;
  const auto n = static_cast<std::size_t>(set.n);
  std::string table = "epoch,step,pattern,label,net_input,output,target,changed";
  for (std::size_t i = 1; i <= n; ++i) {
    table += ",w";
    table += std::to_string(i);
  }
  table += '\n';
  std::vector<perceptron::Weight> whole(n, 0);  // the perceptron rule's weights
  std::vector<double> real(n, 0.0);             // the delta rule's
  std::int64_t step = 0;
  for (std::int64_t epoch = 1; epoch <= epochs; ++epoch) {
    for (int k = 1; k <= set.pattern_count; ++k) {
      ++step;
      if (departure && departure->epoch == epoch && departure->pattern == k) {
        const auto label = static_cast<std::size_t>(k - 1) < plot_set.labels.size()
                               ? std::string_view(plot_set.labels[static_cast<std::size_t>(k - 1)])
                               : std::string_view();
        table += "# warning: ";
        table += training::departure_text(*departure, label);
        table += '\n';
      }
      const trainset::PatternValue* x = plot_set.patterns.pattern(k).data();
      const std::string_view label = static_cast<std::size_t>(k - 1) < plot_set.labels.size()
                                         ? std::string_view(plot_set.labels[k - 1])
                                         : std::string_view();
      if (rule == Rule::perceptron) {
        // The net input as perceptron_step sums it, in 16 bits.
        const auto s = static_cast<std::int16_t>(perceptron::net_input_32(set.n, x, whole.data()));
        const bool changed = perceptron::perceptron_step(k, set, x, std::span(whole));
        add_row<perceptron::Weight>(table, epoch, step, k, label, std::to_string(s), s > 0,
                                    set.target(k), changed, whole);
      } else {
        const double s = delta::net_input_in_order(set.n, x, real.data());
        const bool changed = delta::delta_step(k, set, x, std::span(real)) != 0.0;
        add_row<double>(table, epoch, step, k, label, weight_text(s), s > 0.0, set.target(k),
                        changed, real);
      }
    }
  }
  return table;
}

}  // namespace trainers::plot
