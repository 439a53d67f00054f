#pragma once

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "delta/delta_step.h"
#include "trainset/pattern_store.h"
#include "trainset/training_set.h"

namespace trainers::delta {

// The guard of the delta rule's sums: before each epoch, how its net inputs
// may be summed so that every one is exactly the sum in component order
// that delta_step takes, and so the epoch exactly delta_epoch.

// The same sum in eight partial sums, which vectorise. Rounding could make
// it differ from net_input_in_order; it never does where every product and
// the sum of their magnitudes are whole numbers below 2^53, for then every
// partial sum in any order is exact (SumGuard proves it for an epoch).
inline double net_input_any_order(int n, const trainset::PatternValue* x, const double* w) {
  constexpr int LANES = 8;
  double lane[LANES] = {};
  int i = 0;
  for (; i + LANES <= n; i += LANES) {
    for (int j = 0; j < LANES; ++j) {
      lane[j] = x[i + j] * w[i + j] + lane[j];
    }
  }
  for (int j = 0; i + j < n; ++j) {
    lane[j] = x[i + j] * w[i + j] + lane[j];
  }
  return ((lane[0] + lane[4]) + (lane[1] + lane[5])) + ((lane[2] + lane[6]) + (lane[3] + lane[7]));
}

// The epoch of delta_epoch with each net input summed by
// net_input_any_order: the same epoch wherever SumGuard proves the sums
// equal.
template <trainset::PatternSource Patterns>
double delta_epoch_any_order(Patterns& patterns, trainset::TrainingSet& set, std::span<double> w) {
  double epoch_error = 0.0;  // E
  trainset::for_each_pattern(patterns, set, [&](int k, const trainset::PatternValue* x) {
    epoch_error += delta_step_from(k, set, x, w, net_input_any_order(set.n, x, w.data()));
  });
  return epoch_error;
}

// Decides, before an epoch, how its net inputs may be summed so that every
// one is what delta_step sums in component order. A step moves w[i] by at
// most LEARNING_RATE · D · L[i], where L[i] is the largest magnitude of
// component i over the set and D that of an error, so over the epoch by at
// most P times that (P patterns):
//   whole      the weights are LEARNING_RATE times whole numbers v that stay
//              inside 16 bits over the epoch, and no sum of magnitudes
//              |v[i]|·|x[i]| can reach 2^31: delta_epoch_whole;
//   any_order  the weights are whole numbers and no sum of magnitudes
//              |w[i]|·|x[i]| can reach 2^52 (half of 2^53, which leaves room
//              for the rounding of the bound itself): every partial sum in
//              any order is exact, net_input_any_order;
//   in_order   else, the sum in component order.
class SumGuard {
 public:
  enum class Sum { in_order, any_order, whole };

  // Reads every pattern of `patterns` once for the magnitudes.
  template <trainset::PatternSource Patterns>
  SumGuard(Patterns& patterns, const trainset::TrainingSet& set)
      : largest_(static_cast<std::size_t>(set.n), 0.0) {
    double error = 0.0;  // D
    for (int k = 1; k <= set.pattern_count; ++k) {
      const trainset::PatternValue* const x = patterns.pattern(k, set).data();
      for (int i = 0; i < set.n; ++i) {
        largest_[static_cast<std::size_t>(i)] =
            std::max(largest_[static_cast<std::size_t>(i)], std::fabs(static_cast<double>(x[i])));
      }
      const double target = set.target(k);
      error = std::max({error, std::fabs(target), std::fabs(target - 1.0)});
    }
    moves_ = error * set.pattern_count;
  }

  // How an epoch that starts from `w` sums.
  Sum sum_for(std::span<const double> w) const {
    constexpr double LIMIT_REAL = 4503599627370496.0;  // 2^52
    constexpr double LIMIT_WHOLE = 2147483647.0;       // 2^31 - 1
    constexpr double LIMIT_WEIGHT = 32767.0;
    double bound_real = 0.0;
    double bound_whole = 0.0;
    bool whole = true;
    bool whole_v = true;
    bool weights_fit = true;
    for (std::size_t i = 0; i < w.size(); ++i) {
      const double v = w[i] / LEARNING_RATE;
      whole = whole && std::trunc(w[i]) == w[i];
      whole_v = whole_v && std::trunc(v) == v && LEARNING_RATE * v == w[i];
      const double reach = std::fabs(v) + moves_ * largest_[i];  // of v[i] over the epoch
      weights_fit = weights_fit && reach <= LIMIT_WEIGHT;
      bound_whole += largest_[i] * reach;
      bound_real += largest_[i] * (std::fabs(w[i]) + LEARNING_RATE * moves_ * largest_[i]);
    }
    if (whole_v && weights_fit && bound_whole <= LIMIT_WHOLE) {
      return Sum::whole;
    }
    return whole && bound_real < LIMIT_REAL ? Sum::any_order : Sum::in_order;
  }

 private:
  std::vector<double> largest_;  // L[i]
  double moves_ = 0.0;           // D · P
};

}  // namespace trainers::delta
