#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "perceptron/perceptron_step.h"
#include "perceptron/wrap_watch.h"
#include "system/console.h"
#include "training/epoch_watch.h"
#include "training/weight_cycle.h"
#include "trainset/pattern_store.h"
#include "trainset/training_set.h"

namespace trainers::perceptron {

inline constexpr std::string_view PROGRAM = "perceptron_trainer";
inline constexpr std::string_view BANNER = "Program \"Perceptron\"";
// Only what would overrun the tables is refused: values keep their low 16
// bits, labels may be long, and every pattern of the store is reachable.
inline constexpr trainset::LimitPolicy LIMITS = trainset::LimitPolicy::lenient;

// How train_perceptron ended. The counts are 64-bit, so that a long run
// reports its true count.
struct PerceptronOutcome {
  std::int64_t epochs = 0;       // epochs completed, the last one included
  std::int64_t corrections = 0;  // corrections over the whole run
  std::optional<std::int64_t> period =
      std::nullopt;                         // set when the weights repeat: the run never ends
  std::optional<Wrap> wrap = std::nullopt;  // the first wrap of its 16-bit sums
  // A run that ended by its rule after a wrap: the patterns (1-based) that
  // its final weights give the wrong output in whole numbers.
  std::vector<int> wrong_in_whole_numbers = {};
};

// The patterns whose target is 0 or 1 and whose output under the weights
// `w`, from the net input summed exactly, is not that target: none when the
// weights separate the patterns in whole numbers too, as they do in 16-bit
// arithmetic after a run that ended by its rule.
template <trainset::PatternSource Patterns>
std::vector<int> wrong_in_whole_numbers(Patterns& patterns, const trainset::TrainingSet& set,
                                        std::span<const Weight> w) {
  std::vector<int> wrong;
  trainset::for_each_pattern(patterns, set, [&](int k, const trainset::PatternValue* x) {
    // The rule in whole numbers would correct it.
    if (correction(net_input_64(set.n, x, w.data()), set.target(k)) != 0) {
      wrong.push_back(k);
    }
  });
  return wrong;
}

// The state of the epoch loop between two epochs: the epochs and corrections
// counted so far and the check for repeating weights. A run starts from
// PerceptronRun(n).
struct PerceptronRun {
  explicit PerceptronRun(std::size_t n) : cycle(n) {}
  PerceptronRun(std::int64_t epochs, std::int64_t corrections, training::WeightCycle<Weight> cycle)
      : epochs(epochs), corrections(corrections), cycle(std::move(cycle)) {}

  std::int64_t epochs = 0;
  std::int64_t corrections = 0;
  training::WeightCycle<Weight> cycle;
};

// The epoch loop from `run`: epochs until one makes no correction, or until
// the end-of-epoch weights repeat. `watch`, when given, is told of every
// epoch, and `told` of the first wrap as it happens (WrapWatch).
template <trainset::PatternSource Patterns>
PerceptronOutcome train_perceptron_from(PerceptronRun run, Patterns& patterns,
                                        trainset::TrainingSet& set, std::span<Weight> w,
                                        const training::EpochWatch<Weight>& watch = {},
                                        std::function<void(const Wrap&)> told = {}) {
  PerceptronOutcome outcome{run.epochs, run.corrections, std::nullopt};
  WrapWatch wraps(std::move(told));
  for (;;) {
    const std::int64_t epoch_corrections = wraps.epoch(outcome.epochs + 1, patterns, set, w);
    outcome.wrap = wraps.wrap();
    outcome.corrections += epoch_corrections;
    ++outcome.epochs;
    if (watch) {
      watch(outcome.epochs, epoch_corrections, w);
    }
    if (epoch_corrections == 0) {  // stable
      return outcome;
    }
    outcome.period = run.cycle.after_epoch(w);
    if (outcome.period) {
      return outcome;
    }
  }
}

// The epoch loop of a run, from the first epoch.
template <trainset::PatternSource Patterns>
PerceptronOutcome train_perceptron(Patterns& patterns, trainset::TrainingSet& set,
                                   std::span<Weight> w,
                                   const training::EpochWatch<Weight>& watch = {},
                                   std::function<void(const Wrap&)> told = {}) {
  return train_perceptron_from(PerceptronRun(w.size()), patterns, set, w, watch, std::move(told));
}

}  // namespace trainers::perceptron
