#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "trainset/console.h"
#include "trainset/epoch_watch.h"
#include "trainset/pattern_store.h"
#include "trainset/training_set.h"

namespace delta {

inline constexpr std::string_view BANNER = "Program \"Delta Rule\"";
inline constexpr double LEARNING_RATE = 10.0;
// 0.01 as the nearest value of the original real type, held exactly.
inline constexpr double ERROR_LIMIT = 0.010000000000005116;

// The delta rule for pattern k, whose vector is in set.x:
//   s = sum of x[i] * w[i]    net input, summed in component order
//   out = 1 if s > 0, else 0  threshold output
//   δ = target k - out        error
//   w[i] += (LEARNING_RATE * δ) * x[i]
// Returns |δ|, the pattern's share of the epoch error E.
double delta_step(int k, const trainset::TrainingSet& set, std::span<double> w);

// One epoch: every pattern in file order is loaded from `store` (already
// open) and learnt. Returns the epoch error E, the sum of |δ|.
double delta_epoch(trainset::PatternStore& store, trainset::TrainingSet& set, std::span<double> w);

// How train_delta ended.
struct DeltaOutcome {
  std::int32_t epochs = 0;             // epochs completed, the last one included
  std::optional<std::int32_t> period;  // set when the weights repeat: the run never ends
};

// The epoch loop: epochs until one's error E is below ERROR_LIMIT, or until
// the end-of-epoch weights repeat. `watch`, when given, is told of every epoch.
DeltaOutcome train_delta(trainset::PatternStore& store, trainset::TrainingSet& set,
                         std::span<double> w, const trainset::EpochWatch<double>& watch = {});

// The first pattern whose target is neither 0 nor 1, if any: the unit can
// never produce it, so training could never end.
std::optional<int> first_unreachable_target(const trainset::TrainingSet& set);

// The whole run of delta_trainer on `console`; returns the exit status, or
// throws trainset::RuntimeError.
int run_delta_trainer(const trainset::Console& console);

}  // namespace delta
