#pragma once

#include <cstdint>
#include <span>

#include "delta/delta_step.h"
#include "trainset/pattern_store.h"
#include "trainset/training_set.h"

namespace trainers::delta {

// An epoch of the delta rule in whole numbers: the weights w = LEARNING_RATE
// · v held as 16-bit v, the net inputs summed in 32 bits, which vectorises
// as the perceptron rule's sums do. Where SumGuard proves that no v leaves
// 16 bits and no sum 32, every step computes exactly what delta_step does
// in reals, whose every product and sum is then a whole number far below
// 2^53: the same outputs, errors and weights. `v` is room for the set.n
// 16-bit weights.
template <trainset::PatternSource Patterns>
double delta_epoch_whole(Patterns& patterns, trainset::TrainingSet& set, std::span<double> w,
                         std::span<std::int16_t> v) {
  const int n = set.n;
  std::int16_t* const weights = v.data();
  for (int i = 0; i < n; ++i) {
    weights[i] = static_cast<std::int16_t>(w[static_cast<std::size_t>(i)] / LEARNING_RATE);
  }
  std::int64_t epoch_error = 0;  // E
  trainset::for_each_pattern(patterns, set, [&](int k, const trainset::PatternValue* x) {
    std::int32_t s = 0;
    for (int i = 0; i < n; ++i) {
      s += std::int32_t{x[i]} * std::int32_t{weights[i]};
    }
    const int error = set.target(k) - (s > 0 ? 1 : 0);  // δ
    if (error != 0) {
      for (int i = 0; i < n; ++i) {
        weights[i] = static_cast<std::int16_t>(weights[i] + error * x[i]);
      }
    }
    epoch_error += error < 0 ? -error : error;
  });
  for (int i = 0; i < n; ++i) {
    w[static_cast<std::size_t>(i)] = LEARNING_RATE * weights[i];
  }
  return static_cast<double>(epoch_error);
}

}  // namespace trainers::delta
