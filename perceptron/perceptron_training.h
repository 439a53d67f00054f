#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "trainset/console.h"
#include "trainset/epoch_watch.h"
#include "trainset/pattern_store.h"
#include "trainset/training_set.h"

namespace perceptron {

inline constexpr std::string_view BANNER = "Program \"Perceptron\"";

// A weight: 16-bit two's complement; sums and corrections wrap silently.
using Weight = std::int16_t;

// The perceptron rule for pattern k, whose vector is in set.x:
//   s = sum of x[i] * w[i], in 16-bit two's complement   net input
//   s <= 0 and target 1: w[i] += x[i]                    a correction
//   s > 0 and target 0:  w[i] -= x[i]                    a correction
// Any other target never causes a correction. Returns true after a correction.
bool perceptron_step(int k, const trainset::TrainingSet& set, std::span<Weight> w);

// One epoch: every pattern in file order is loaded from `store` (already
// open) and learnt. Returns the number of corrections it made.
std::int32_t perceptron_epoch(trainset::PatternStore& store, trainset::TrainingSet& set,
                              std::span<Weight> w);

// How train_perceptron ended.
struct PerceptronOutcome {
  std::int32_t epochs = 0;             // epochs completed, the last one included
  std::int32_t changes = 0;            // corrections over the whole run
  std::optional<std::int32_t> period;  // set when the weights repeat: the run never ends
};

// The epoch loop: epochs until one makes no correction, or until the
// end-of-epoch weights repeat. Closes the store at the end. `watch`, when
// given, is told of every epoch.
PerceptronOutcome train_perceptron(trainset::PatternStore& store, trainset::TrainingSet& set,
                                   std::span<Weight> w,
                                   const trainset::EpochWatch<Weight>& watch = {});

// The whole run of perceptron_trainer on `console`; returns the exit status,
// or throws trainset::RuntimeError.
int run_perceptron_trainer(const trainset::Console& console);

}  // namespace perceptron
