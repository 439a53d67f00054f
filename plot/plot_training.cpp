#include "plot/plot_training.h"

#include <charconv>
#include <cmath>

#include "delta/delta_training.h"
#include "perceptron/perceptron_training.h"
#include "training/check_before_training.h"
#include "trainset/memory_patterns.h"
#include "trainset/training_text.h"

namespace plot {
namespace {

using trainset::PatternValue;

// The check before the first epoch of whether some weight vector separates
// the set; the patterns of one conflict when none does, else nothing.
std::vector<int> find_conflict(const trainset::MemoryPatterns& patterns,
                               const trainset::TrainingSet& set,
                               const std::function<void()>& checking) {
  trainset::TrainingSet loaded = set;
  return trainset::check_before_training(patterns, loaded, checking).conflict;
}

}  // namespace

std::string_view rule_name(Rule rule) {
  return rule == Rule::delta ? "delta" : "perceptron";
}

trainset::LimitPolicy rule_limits(Rule rule) {
  return rule == Rule::delta ? delta::LIMITS : perceptron::LIMITS;
}

std::string weight_text(double w) {
  // Whole numbers up to 2^63 in decimal; beyond, and for fractions, the
  // shortest text that reads back as the same double.
  if (std::trunc(w) == w && std::fabs(w) < 9.2e18) {
    return std::to_string(static_cast<std::int64_t>(w));
  }
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, w);
  return std::string(text, result.ptr);
}

PlotSet read_plot_set(const std::string& text_name, Rule rule) {
  PlotSet plot_set;
  trainset::PatternSink sink(plot_set.values, plot_set.labels);
  plot_set.warnings = trainset::convert_training_text(trainset::FileNames{text_name, ""},
                                                      plot_set.set, rule_limits(rule), sink);
  return plot_set;
}

TrainingRecord train_for_plot(const PlotSet& plot_set, Rule rule, const EpochTrace& trace,
                              const std::function<void()>& checking) {
  TrainingRecord record;
  record.rule = rule;
  trainset::TrainingSet set = plot_set.set;
  const auto n = static_cast<std::size_t>(set.n);
  record.weights.assign(n, 0.0);
  if (rule == Rule::delta) {
    if (const std::optional<int> k = delta::first_unreachable_target(set)) {
      record.ending = Ending::unreachable_target;
      record.unreachable = *k;
      return record;
    }
  }
  trainset::MemoryPatterns patterns(set.n, set.pattern_count, plot_set.values, rule_limits(rule));
  record.conflict = find_conflict(patterns, set, checking);
  if (!record.conflict.empty()) {
    record.ending = Ending::not_separable;
    return record;
  }

  auto note = [&](std::int64_t epochs, std::int64_t mistakes, std::span<const double> w) {
    record.history.add(epochs, mistakes, w);
    if (trace) {
      trace(epochs, mistakes, w);
    }
  };
  std::optional<std::int64_t> period;
  if (rule == Rule::delta) {
    std::vector<double> w(n, 0.0);
    const delta::DeltaOutcome outcome = delta::train_delta(
        patterns, set, std::span(w),
        [&](std::int64_t epochs, std::int64_t mistakes, std::span<const double> weights) {
          note(epochs, mistakes, weights);
        });
    record.epochs = outcome.epochs;
    period = outcome.period;
    record.weights = w;
  } else {
    std::vector<perceptron::Weight> w(n, 0);
    std::vector<double> seen(n, 0.0);
    const perceptron::PerceptronOutcome outcome =
        perceptron::train_perceptron(patterns, set, std::span(w),
                                     [&](std::int64_t epochs, std::int64_t mistakes,
                                         std::span<const perceptron::Weight> weights) {
                                       seen.assign(weights.begin(), weights.end());
                                       note(epochs, mistakes, seen);
                                     });
    record.epochs = outcome.epochs;
    record.corrections = outcome.changes;
    period = outcome.period;
    record.weights.assign(w.begin(), w.end());
  }
  if (period) {
    record.ending = Ending::repeating;
    record.period = *period;
  }
  return record;
}

}  // namespace plot
