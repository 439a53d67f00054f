#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "system/console.h"
#include "training/epoch_watch.h"
#include "training/weight_cycle.h"
#include "trainset/pattern_store.h"
#include "trainset/training_set.h"

namespace perceptron {

inline constexpr std::string_view PROGRAM = "perceptron_trainer";
inline constexpr std::string_view BANNER = "Program \"Perceptron\"";
// Only what would overrun the tables is refused: values keep their low 16
// bits, labels may be long, and every pattern of the store is reachable.
inline constexpr trainset::LimitPolicy LIMITS = trainset::LimitPolicy::lenient;

// A weight: 16-bit two's complement; sums and corrections wrap silently.
using Weight = std::int16_t;

// The perceptron rule for pattern k, whose vector is in set.x:
//   s = sum of x[i] * w[i], in 16-bit two's complement   net input
//   s <= 0 and target 1: w[i] += x[i]                    a correction
//   s > 0 and target 0:  w[i] -= x[i]                    a correction
// Any other target never causes a correction. Returns true after a correction.
// Inline, so that it compiles into the epoch loop.
inline bool perceptron_step(int k, const trainset::TrainingSet& set, std::span<Weight> w) {
  const int n = set.n;
  const trainset::PatternValue* const x = set.x.data();
  Weight* const weights = w.data();
  // Each product of two 16-bit values fits in 32 bits; summing them modulo
  // 2^32 keeps the low 16 bits exact, which are the 16-bit net input.
  std::uint32_t sum = 0;
  for (int i = 0; i < n; ++i) {
    sum += static_cast<std::uint32_t>(std::int32_t{x[i]} * std::int32_t{weights[i]});
  }
  const auto s = static_cast<std::int16_t>(sum);
  const trainset::PatternValue target = set.target(k);
  if (s <= 0 && target == 1) {
    for (int i = 0; i < n; ++i) {
      weights[i] = static_cast<Weight>(weights[i] + x[i]);
    }
    return true;
  }
  if (s > 0 && target == 0) {
    for (int i = 0; i < n; ++i) {
      weights[i] = static_cast<Weight>(weights[i] - x[i]);
    }
    return true;
  }
  return false;
}

// One epoch: every pattern in file order is loaded from `patterns` (a store
// already open, or patterns in memory) and learnt. Returns the number of
// corrections it made.
template <trainset::PatternSource Patterns>
std::int64_t perceptron_epoch(Patterns& patterns, trainset::TrainingSet& set, std::span<Weight> w) {
  std::int64_t corrections = 0;
  for (int k = 1; k <= set.pattern_count; ++k) {
    patterns.load_pattern(k, set);
    if (perceptron_step(k, set, w)) {
      ++corrections;
    }
  }
  return corrections;
}

// How train_perceptron ended. The counts are 64-bit, so that a long run
// reports its true count.
struct PerceptronOutcome {
  std::int64_t epochs = 0;       // epochs completed, the last one included
  std::int64_t corrections = 0;  // corrections over the whole run
  std::optional<std::int64_t> period =
      std::nullopt;  // set when the weights repeat: the run never ends
};

// The state of the epoch loop between two epochs: the epochs and corrections
// counted so far and the check for repeating weights. A run starts from
// PerceptronRun(n).
struct PerceptronRun {
  explicit PerceptronRun(std::size_t n) : cycle(n) {}
  PerceptronRun(std::int64_t epochs, std::int64_t corrections, trainset::WeightCycle<Weight> cycle)
      : epochs(epochs), corrections(corrections), cycle(std::move(cycle)) {}

  std::int64_t epochs = 0;
  std::int64_t corrections = 0;
  trainset::WeightCycle<Weight> cycle;
};

// The epoch loop from `run`: epochs until one makes no correction, or until
// the end-of-epoch weights repeat. `watch`, when given, is told of every
// epoch.
template <trainset::PatternSource Patterns>
PerceptronOutcome train_perceptron_from(PerceptronRun run, Patterns& patterns,
                                        trainset::TrainingSet& set, std::span<Weight> w,
                                        const trainset::EpochWatch<Weight>& watch = {}) {
  PerceptronOutcome outcome{run.epochs, run.corrections, std::nullopt};
  for (;;) {
    const std::int64_t epoch_corrections = perceptron_epoch(patterns, set, w);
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
                                   const trainset::EpochWatch<Weight>& watch = {}) {
  return train_perceptron_from(PerceptronRun(w.size()), patterns, set, w, watch);
}

}  // namespace perceptron
