#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
inline constexpr double LEARNING_RATE = 10.0;
// 0.01 as held in a real type with a 40-bit significand. E is a whole
// number, so any limit in (0, 1] ends the same epochs.
inline constexpr double ERROR_LIMIT = 0.010000000000005116;

// The net input of `x` under the weights `w`, summed in component order.
inline double net_input_in_order(int n, const trainset::PatternValue* x, const double* w) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) {
    s = x[i] * w[i] + s;
  }
  return s;
}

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

// The delta rule for pattern k, whose n = set.n values are at `x`:
//   s = sum of x[i] * w[i]    net input, summed in component order
//   out = 1 if s > 0, else 0  threshold output
//   δ = target k - out        error
//   w[i] += (LEARNING_RATE * δ) * x[i]
// Returns |δ|, the pattern's share of the epoch error E. With `ANY_ORDER`
// the net input is net_input_any_order, which the caller has proved equal.
// Inline, so that it compiles into the epoch loop.
template <bool ANY_ORDER = false>
inline double delta_step(int k, const trainset::TrainingSet& set, const trainset::PatternValue* x,
                         std::span<double> w) {
  const int n = set.n;
  double* const weights = w.data();
  const double s =
      ANY_ORDER ? net_input_any_order(n, x, weights) : net_input_in_order(n, x, weights);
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

// The step for the vector in set.x.
inline double delta_step(int k, const trainset::TrainingSet& set, std::span<double> w) {
  return delta_step(k, set, set.x.data(), w);
}

// One epoch: every pattern in file order is taken from `patterns` (a store
// already open, or patterns in memory) where it lies and learnt. Returns the
// epoch error E, the sum of |δ|. `ANY_ORDER` as for delta_step.
template <bool ANY_ORDER = false, trainset::PatternSource Patterns>
double delta_epoch(Patterns& patterns, trainset::TrainingSet& set, std::span<double> w) {
  double epoch_error = 0.0;  // E
  trainset::for_each_pattern(patterns, set, [&](int k, const trainset::PatternValue* x) {
    epoch_error += delta_step<ANY_ORDER>(k, set, x, w);
  });
  return epoch_error;
}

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

  // True when an epoch that starts from `w` may sum in any order.
  bool any_order(std::span<const double> w) const { return sum_for(w) != Sum::in_order; }

 private:
  std::vector<double> largest_;  // L[i]
  double moves_ = 0.0;           // D · P
};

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
        epoch_error = delta_epoch<true>(patterns, set, w);
        break;
      case SumGuard::Sum::in_order:
        epoch_error = delta_epoch<false>(patterns, set, w);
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
