#include "plot/plot_training.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <type_traits>

#include "delta/delta_rule.h"
#include "delta/delta_training.h"
#include "perceptron/perceptron_report.h"
#include "perceptron/perceptron_rule.h"
#include "perceptron/perceptron_training.h"
#include "system/signals.h"
#include "training/run_sequence.h"
#include "training/weight_cycle.h"
#include "trainset/memory_patterns.h"
#include "trainset/training_text.h"

namespace trainers::plot {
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
    // The bound lies just below 2^63 (about 9.223e18), so the cast cannot overflow. -20.0 gives
    // "-20" and -0.0 gives "0"; infinities and NaN fail the test and go on to to_chars.
    return std::to_string(static_cast<std::int64_t>(w));
  }
  // The shortest form of a double takes at most 24 characters, so to_chars cannot run out of room
  // here and its error code need not be read.
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, w);
  return std::string(text, result.ptr);
}

namespace {

// Keeps the patterns and their labels in a PlotSet.
class MemorySink final : public trainset::PatternSink {
 public:
  explicit MemorySink(PlotSet& plot_set) : plot_set_(plot_set) {}
  void open_sink(const system::File&) override {}
  void add_label(std::string_view label) override { plot_set_.labels.emplace_back(label); }
  void append_value(trainset::PatternValue v) override { plot_set_.patterns.values.push_back(v); }
  void close_sink() override {}

 private:
  PlotSet& plot_set_;
};

}  // namespace

PlotSet read_plot_set(const std::string& text_name, Rule rule) {
  PlotSet plot_set;
  MemorySink sink(plot_set);
  plot_set.warnings = trainset::convert_training_text(trainset::TextName{text_name}, plot_set.set,
                                                      rule_limits(rule), sink);
  if (rule == Rule::delta) {
    trainset::tell_target_not_0_or_1(plot_set.warnings, delta::DeltaRule::TARGET_NOT_0_OR_1,
                                     delta::DeltaRule::TARGETS_NOT_0_OR_1);
  } else {
    trainset::tell_target_not_0_or_1(plot_set.warnings,
                                     perceptron::PerceptronRule::TARGET_NOT_0_OR_1,
                                     perceptron::PerceptronRule::TARGETS_NOT_0_OR_1);
  }
  plot_set.patterns.n = plot_set.set.n;
  plot_set.patterns.count = plot_set.set.pattern_count;
  return plot_set;
}

namespace {

// Thrown out of the epoch loop, through the rule's code, when a run is to
// stop before its end.
struct StopTraining {};

// The check for repeats finds a period some epochs after the repeat began.
// While every epoch has a column of its own, the first epoch from which the
// weights repeat is looked up: the first e whose weights after epoch e - 1
// (zero before epoch 1) come back after epoch e - 1 + period.
void find_repeat_start(TrainingRecord& record) {
  const auto& columns = record.history.columns();
  if (record.repeat_start == 0 || record.history.width() != 1) {
    return;
  }
  const auto period = static_cast<std::size_t>(record.period);
  const std::vector<double> zero(record.weights.size(), 0.0);
  for (std::size_t before = 0; before + period <= columns.size(); ++before) {
    const std::vector<double>& start = before == 0 ? zero : columns[before - 1].weights;
    if (start == columns[before + period - 1].weights) {
      record.repeat_start = static_cast<std::int64_t>(before) + 1;
      return;
    }
  }
}

// Trains a set that no weights separate from zero weights in `w` anyway, to
// show that training never ends, until `watch` stops it (or an epoch ends
// it, which only a wrap of the perceptron rule's sums can bring about):
// past a repeat of the weights training goes on, the first repeat kept in
// `record`.
template <typename Rule, typename Patterns, typename Weight>
void train_refused(Patterns& patterns, trainset::TrainingSet& set, std::span<Weight> w,
                   const training::EpochWatch<Weight>& watch,
                   const training::DepartureWatch& departed, TrainingRecord& record) {
  std::fill(w.begin(), w.end(), Weight{});
  if constexpr (std::is_same_v<Rule, perceptron::PerceptronRule>) {
    std::function<void(const perceptron::Wrap&)> told;
    if (departed) {
      told = [&departed](const perceptron::Wrap& wrap) {
        departed(perceptron::wrap_departure(wrap));
      };
    }
    perceptron::PerceptronRun run(w.size());
    for (;;) {
      const perceptron::PerceptronOutcome outcome =
          perceptron::train_perceptron_from(std::move(run), patterns, set, w, watch, told);
      if (!outcome.period) {
        return;
      }
      if (record.repeat_start == 0) {
        record.period = *outcome.period;
        record.repeat_start = outcome.epochs - *outcome.period + 1;
      }
      run = perceptron::PerceptronRun(outcome.epochs, outcome.corrections,
                                      training::WeightCycle<Weight>(w.size()));
    }
  } else {
    delta::DeltaRun run(w.size());
    for (;;) {
      const delta::DeltaOutcome outcome =
          delta::train_delta_from(std::move(run), patterns, set, w, watch);
      if (!outcome.period) {
        return;
      }
      if (record.repeat_start == 0) {
        record.period = *outcome.period;
        record.repeat_start = outcome.epochs - *outcome.period + 1;
      }
      run = delta::DeltaRun(outcome.epochs, training::WeightCycle<Weight>(w.size()));
    }
  }
}

// Trains by `Rule` on the patterns in memory through the run sequence's
// checks and epoch loop, and keeps in `record` how the run ended and every
// epoch, the weights as the picture's doubles.
template <typename Rule>
void train_by(const PlotSet& plot_set, TrainingRecord& record, const EpochTrace& trace,
              const std::function<void()>& checking, const training::DepartureWatch& departed,
              const TrainingStops& stops) {
  using Weight = typename Rule::Weight;
  trainset::TrainingSet set = plot_set.set;
  const auto n = static_cast<std::size_t>(set.n);
  trainset::MemoryPatterns patterns(plot_set.patterns, Rule::LIMITS);
  std::vector<Weight> w(n, 0);
  std::vector<double> seen(n, 0.0);
  training::RunEnd<typename Rule::Outcome> end;
  const training::EpochWatch<Weight> watch = [&](std::int64_t epochs, std::int64_t mistakes,
                                                 std::span<const Weight> weights) {
    seen.assign(weights.begin(), weights.end());
    record.history.add(epochs, mistakes, seen);
    record.epochs = epochs;
    record.mistakes += mistakes;
    if (trace) {
      trace(epochs, mistakes, seen);
    }
    // An epoch without a mistake ends the run by itself.
    if (mistakes != 0) {
      if (stops.max_epochs && epochs >= *stops.max_epochs) {
        record.stop = Stop::max_epochs;
        throw StopTraining{};
      }
      if (stops.interrupted && stops.interrupted()) {
        record.stop = Stop::interrupt;
        throw StopTraining{};
      }
    }
  };
  const training::DepartureWatch told = [&](const training::Departure& departure) {
    record.departure = departure;
    if (departed) {
      departed(departure);
    }
  };
  bool refused = false;
  try {
    end = training::check_and_train<Rule>(
        set, [&]() -> trainset::MemoryPatterns& { return patterns; }, std::span(w), checking, watch,
        told);
    // A set no weights separate is trained all the same where epochs are
    // asked for, to show that training never ends.
    refused = !end.conflict.empty();
    if (refused && stops.max_epochs) {
      train_refused<Rule>(patterns, set, std::span(w), watch, told, record);
    }
  } catch (const StopTraining&) {
    record.ending = refused ? Ending::not_separable : Ending::stopped;
    record.weights = seen;
    if constexpr (std::is_same_v<Rule, perceptron::PerceptronRule>) {
      record.corrections = record.mistakes;
    }
    if (!refused) {
      return;
    }
  }
  if (refused) {
    find_repeat_start(record);
    record.ending = Ending::not_separable;
    record.conflict = end.conflict;
    record.multipliers = end.multipliers;
    if (record.epochs > 0) {
      record.weights = seen;
    }
    if constexpr (std::is_same_v<Rule, perceptron::PerceptronRule>) {
      record.corrections = record.mistakes;
    }
    return;
  }
  if (end.unreachable) {
    record.ending = Ending::unreachable_target;
    record.unreachable = *end.unreachable;
    return;
  }
  if (!end.conflict.empty()) {
    record.ending = Ending::not_separable;
    record.conflict = end.conflict;
    record.multipliers = end.multipliers;
    return;
  }
  record.epochs = end.outcome.epochs;
  if constexpr (requires { end.outcome.corrections; }) {
    record.corrections = end.outcome.corrections;
  }
  if constexpr (requires { end.outcome.wrong_in_whole_numbers; }) {
    record.wrong_in_whole_numbers = end.outcome.wrong_in_whole_numbers;
  }
  if (end.outcome.period) {
    record.ending = Ending::repeating;
    record.period = *end.outcome.period;
  }
  record.weights.assign(w.begin(), w.end());
}

}  // namespace

TrainingStops program_stops(std::optional<std::int64_t> max_epochs) {
  return {max_epochs, [] {
            system::hold_interrupts();
            return system::interrupt_noted();
          }};
}

TrainingRecord train_for_plot(const PlotSet& plot_set, Rule rule, const EpochTrace& trace,
                              const std::function<void()>& checking,
                              const training::DepartureWatch& departed,
                              const TrainingStops& stops) {
  TrainingRecord record;
  record.rule = rule;
  record.weights.assign(static_cast<std::size_t>(plot_set.set.n), 0.0);
  if (rule == Rule::delta) {
    train_by<delta::DeltaRule>(plot_set, record, trace, checking, departed, stops);
  } else {
    train_by<perceptron::PerceptronRule>(plot_set, record, trace, checking, departed, stops);
  }
  return record;
}

}  // namespace trainers::plot
