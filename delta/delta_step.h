#pragma once

#include <cmath>
#include <span>

#include "trainset/pattern_store.h"
#include "trainset/training_set.h"

namespace trainers::delta {

// The delta rule, as the programs learn by it. Every faster way of running
// an epoch (delta/sum_guard.h, delta/whole_number_epoch.h) must learn
// exactly what these functions learn.

inline constexpr double LEARNING_RATE = 10.0;

// The net input of `x` under the weights `w`, summed in component order.
inline double net_input_in_order(int n, const trainset::PatternValue* x, const double* w) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) {
    s = x[i] * w[i] + s;
  }
  return s;
}

// The rule for pattern k, whose n = set.n values are at `x`, once its net
// input `s` is known:
//   out = 1 if s > 0, else 0  threshold output
//   δ = target k - out        error
//   w[i] += (LEARNING_RATE * δ) * x[i]
// Returns |δ|, the pattern's share of the epoch error E.
inline double delta_step_from(int k, const trainset::TrainingSet& set,
                              const trainset::PatternValue* x, std::span<double> w, double s) {
  const int n = set.n;
  double* const weights = w.data();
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

// The rule for pattern k, its net input s = sum of x[i] * w[i] summed in
// component order. Inline, so that it compiles into the epoch loop.
inline double delta_step(int k, const trainset::TrainingSet& set, const trainset::PatternValue* x,
                         std::span<double> w) {
  return delta_step_from(k, set, x, w, net_input_in_order(set.n, x, w.data()));
}

// One epoch: every pattern in file order is taken from `patterns` (a store
// already open, or patterns in memory) where it lies and learnt. Returns the
// epoch error E, the sum of |δ|.
template <trainset::PatternSource Patterns>
double delta_epoch(Patterns& patterns, trainset::TrainingSet& set, std::span<double> w) {
  double epoch_error = 0.0;  // E
  trainset::for_each_pattern(patterns, set, [&](int k, const trainset::PatternValue* x) {
    epoch_error += delta_step(k, set, x, w);
  });
  return epoch_error;
}

}  // namespace trainers::delta
