#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "delta/delta_step.h"
#include "delta/sum_guard.h"
#include "delta/whole_number_epoch.h"
#include "system/console.h"
#include "training/epoch_watch.h"
#include "training/weight_cycle.h"
#include "trainset/pattern_store.h"
#include "trainset/training_set.h"

namespace trainers::delta {

inline constexpr std::string_view PROGRAM = "delta_trainer";
inline constexpr std::string_view BANNER = "Program \"Delta Rule\"";
// Every limit of the data model is checked, in the conversion and in the store.
inline constexpr trainset::LimitPolicy LIMITS = trainset::LimitPolicy::strict;
// 0.01 as held in a real type with a 40-bit significand. E is a whole
// number, so any limit in (0, 1] ends the same epochs.
inline constexpr double ERROR_LIMIT = 0.010000000000005116;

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
  DeltaRun(std::int64_t epochs, training::WeightCycle<double> cycle)
      : epochs(epochs), cycle(std::move(cycle)) {}

  std::int64_t epochs = 0;
  training::WeightCycle<double> cycle;
};

// The epoch loop from `run`: epochs until one's error E is below
// ERROR_LIMIT, or until the end-of-epoch weights repeat. `watch`, when
// given, is told of every epoch.
template <trainset::PatternSource Patterns>
DeltaOutcome train_delta_from(DeltaRun run, Patterns& patterns, trainset::TrainingSet& set,
                              std::span<double> w, const training::EpochWatch<double>& watch = {}) {
  DeltaOutcome outcome{run.epochs, std::nullopt};
  const SumGuard guard(patterns, set);
  std::vector<std::int16_t> whole(w.size());
  for (;;) {
    double epoch_error = 0.0;  // E
    switch (guard.sum_for(w)) {
      case SumGuard::Sum::whole:
        epoch_error = delta_epoch_whole(patterns, set, w, whole);
        break;
      case SumGuard::Sum::any_order:
        epoch_error = delta_epoch_any_order(patterns, set, w);
        break;
      case SumGuard::Sum::in_order:
        epoch_error = delta_epoch(patterns, set, w);
        break;
    }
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
                         const training::EpochWatch<double>& watch = {}) {
  return train_delta_from(DeltaRun(w.size()), patterns, set, w, watch);
}

// The first pattern whose target is neither 0 nor 1, if any: the unit can
// never produce it, so training could never end.
std::optional<int> first_unreachable_target(const trainset::TrainingSet& set);

}  // namespace trainers::delta
