#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "system/console.h"
#include "training/epoch_watch.h"
#include "training/weight_cycle.h"
#include "trainset/pattern_store.h"
#include "trainset/training_set.h"

namespace delta {

inline constexpr std::string_view PROGRAM = "delta_trainer";
inline constexpr std::string_view BANNER = "Program \"Delta Rule\"";
// Every limit of the data model is checked, in the conversion and in the store.
inline constexpr trainset::LimitPolicy LIMITS = trainset::LimitPolicy::strict;
inline constexpr double LEARNING_RATE = 10.0;
// 0.01 as held in a real type with a 40-bit significand. E is a whole
// number, so any limit in (0, 1] ends the same epochs.
inline constexpr double ERROR_LIMIT = 0.010000000000005116;

// The delta rule for pattern k, whose vector is in set.x:
//   s = sum of x[i] * w[i]    net input, summed in component order
//   out = 1 if s > 0, else 0  threshold output
//   δ = target k - out        error
//   w[i] += (LEARNING_RATE * δ) * x[i]
// Returns |δ|, the pattern's share of the epoch error E. Inline, so that it
// compiles into the epoch loop.
inline double delta_step(int k, const trainset::TrainingSet& set, std::span<double> w) {
  const int n = set.n;
  const trainset::PatternValue* const x = set.x.data();
  double* const weights = w.data();
  double s = 0.0;
  for (int i = 0; i < n; ++i) {
    s = x[i] * weights[i] + s;
  }
  const double out = s > 0.0 ? 1.0 : 0.0;
  const double error = set.target(k) - out;  // δ
  if (error != 0.0) {
    const double step = LEARNING_RATE * error;
    for (int i = 0; i < n; ++i) {
      weights[i] = weights[i] + step * x[i];
    }
  }
  return std::fabs(error);
}

// One epoch: every pattern in file order is loaded from `patterns` (a store
// already open, or patterns in memory) and learnt. Returns the epoch error
// E, the sum of |δ|.
template <trainset::PatternSource Patterns>
double delta_epoch(Patterns& patterns, trainset::TrainingSet& set, std::span<double> w) {
  double epoch_error = 0.0;  // E
  for (int k = 1; k <= set.pattern_count; ++k) {
    patterns.load_pattern(k, set);
    epoch_error += delta_step(k, set, w);
  }
  return epoch_error;
}

// How train_delta ended.
struct DeltaOutcome {
  std::int64_t epochs = 0;  // epochs completed, the last one included
  std::optional<std::int64_t> period =
      std::nullopt;  // set when the weights repeat: the run never ends
};

// The state of the epoch loop between two epochs: the epochs counted so far
// and the check for repeating weights. A run starts from DeltaRun(n).
struct DeltaRun {
  explicit DeltaRun(std::size_t n) : cycle(n) {}
  DeltaRun(std::int64_t epochs, trainset::WeightCycle<double> cycle)
      : epochs(epochs), cycle(std::move(cycle)) {}

  std::int64_t epochs = 0;
  trainset::WeightCycle<double> cycle;
};

// The epoch loop from `run`: epochs until one's error E is below
// ERROR_LIMIT, or until the end-of-epoch weights repeat. `watch`, when
// given, is told of every epoch.
template <trainset::PatternSource Patterns>
DeltaOutcome train_delta_from(DeltaRun run, Patterns& patterns, trainset::TrainingSet& set,
                              std::span<double> w, const trainset::EpochWatch<double>& watch = {}) {
  DeltaOutcome outcome{run.epochs, std::nullopt};
  for (;;) {
    const double epoch_error = delta_epoch(patterns, set, w);  // E
    ++outcome.epochs;
    if (watch) {
      // Every |δ| is a whole number, so E counts the patterns in error.
      watch(outcome.epochs, static_cast<std::int64_t>(epoch_error), w);
    }
    if (epoch_error < ERROR_LIMIT) {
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
DeltaOutcome train_delta(Patterns& patterns, trainset::TrainingSet& set, std::span<double> w,
                         const trainset::EpochWatch<double>& watch = {}) {
  return train_delta_from(DeltaRun(w.size()), patterns, set, w, watch);
}

// The first pattern whose target is neither 0 nor 1, if any: the unit can
// never produce it, so training could never end.
std::optional<int> first_unreachable_target(const trainset::TrainingSet& set);

}  // namespace delta
