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

// A weight: 16-bit two's complement; sums and corrections wrap silently.
using Weight = std::int16_t;

// The perceptron rule for pattern k, whose n = set.n values are at `x`:
//   s = sum of x[i] * w[i], in 16-bit two's complement   net input
//   s <= 0 and target 1: w[i] += x[i]                    a correction
//   s > 0 and target 0:  w[i] -= x[i]                    a correction
// Any other target never causes a correction. Returns true after a correction.
// Inline, so that it compiles into the epoch loop.
inline bool perceptron_step(int k, const trainset::TrainingSet& set,
                            const trainset::PatternValue* x, std::span<Weight> w) {
  const int n = set.n;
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

// The step for the vector in set.x.
inline bool perceptron_step(int k, const trainset::TrainingSet& set, std::span<Weight> w) {
  return perceptron_step(k, set, set.x.data(), w);
}

// One epoch: every pattern in file order is taken from `patterns` (a store
// already open, or patterns in memory) where it lies and learnt. Returns the
// number of corrections it made.
template <trainset::PatternSource Patterns>
std::int64_t perceptron_epoch(Patterns& patterns, trainset::TrainingSet& set, std::span<Weight> w) {
  std::int64_t corrections = 0;
  trainset::for_each_pattern(patterns, set, [&](int k, const trainset::PatternValue* x) {
    corrections += perceptron_step(k, set, x, w) ? 1 : 0;
  });
  return corrections;
}

// The first step at which the 16-bit arithmetic parted from the perceptron
// rule in whole numbers: before it, the weights are those the rule gives
// without any limit; from it on, they may be anything.
struct Wrap {
  enum class What {
    net_input,  // the net input wrapped to the other side of 0, so the step did the opposite
    weight,     // a correction took a weight outside 16 bits
  };
  std::int64_t epoch = 0;  // 1-based
  int pattern = 0;         // 1-based
  What what = What::net_input;
  int weight = 0;             // What::weight: the first weight that wrapped, 1-based
  std::int64_t exact = 0;     // the true value
  std::int16_t reads_as = 0;  // its low 16 bits, the value the run goes on with

  friend bool operator==(const Wrap&, const Wrap&) = default;
};

// The net input of pattern `x` under the weights `w` modulo 2^32, as
// perceptron_step sums it: exact whenever the true sum fits in 32 bits.
inline std::int32_t net_input_32(int n, const trainset::PatternValue* x, const Weight* w) {
  std::uint32_t sum = 0;
  for (int i = 0; i < n; ++i) {
    sum += static_cast<std::uint32_t>(std::int32_t{x[i]} * std::int32_t{w[i]});
  }
  return static_cast<std::int32_t>(sum);
}

// The net input exactly, whatever it is (255 products of at most 2^30).
inline std::int64_t net_input_64(int n, const trainset::PatternValue* x, const Weight* w) {
  std::int64_t sum = 0;
  for (int i = 0; i < n; ++i) {
    sum += std::int64_t{std::int32_t{x[i]} * std::int32_t{w[i]}};
  }
  return sum;
}

// A correction, w += SIGN * x, that tells in `wrap` the first weight it
// takes outside 16 bits, unless `wrapped` already, and only with
// `CHECK_WEIGHTS`.
template <int SIGN, bool CHECK_WEIGHTS>
inline void correct(const trainset::TrainingSet& set, const trainset::PatternValue* x,
                    std::span<Weight> w, Wrap& wrap, bool& wrapped) {
  const int n = set.n;
  Weight* const weights = w.data();
  if constexpr (CHECK_WEIGHTS) {
    // A pass that only reads vectorises whatever the compiler knows of the
    // two vectors. Not 0 when some weight leaves 16 bits.
    std::int32_t outside = 0;
    for (int i = 0; i < n; ++i) {
      const std::int32_t v = std::int32_t{weights[i]} + SIGN * std::int32_t{x[i]};
      outside |= v - static_cast<Weight>(v);
    }
    if (outside != 0 && !wrapped) [[unlikely]] {
      for (int i = 0; i < n; ++i) {
        const std::int32_t v = std::int32_t{weights[i]} + SIGN * std::int32_t{x[i]};
        if (v != static_cast<Weight>(v)) {
          wrap.what = Wrap::What::weight;
          wrap.weight = i + 1;
          wrap.exact = v;
          wrap.reads_as = static_cast<Weight>(v);
          wrapped = true;
          break;
        }
      }
    }
  }
  for (int i = 0; i < n; ++i) {
    weights[i] = static_cast<Weight>(weights[i] + SIGN * x[i]);
  }
}

// The rest of the learning step of perceptron_step once the exact net
// input `exact` is known: it learns exactly as that does, and tells in
// `wrap` (pattern and epoch left to the caller) whether 16 bits parted it
// from the rule in whole numbers. A net input that wraps but keeps its side
// of 0 changes nothing and is not told. The weights are checked only with
// `CHECK_WEIGHTS`, when the caller cannot prove that no correction leaves
// 16 bits. Returns true after a correction, and `wrapped` true after a wrap.
template <bool CHECK_WEIGHTS>
inline bool perceptron_step_from(int k, const trainset::TrainingSet& set,
                                 const trainset::PatternValue* x, std::span<Weight> w,
                                 std::int64_t exact, Wrap& wrap, bool& wrapped) {
  const auto s = static_cast<std::int16_t>(exact);
  const trainset::PatternValue target = set.target(k);
  if (exact != s) [[unlikely]] {
    if ((target == 0 || target == 1) && (s > 0) != (exact > 0)) {
      wrap.what = Wrap::What::net_input;
      wrap.exact = exact;
      wrap.reads_as = s;
      wrapped = true;
    }
  }
  if (s <= 0 && target == 1) {
    correct<1, CHECK_WEIGHTS>(set, x, w, wrap, wrapped);
    return true;
  }
  if (s > 0 && target == 0) {
    correct<-1, CHECK_WEIGHTS>(set, x, w, wrap, wrapped);
    return true;
  }
  return false;
}

// The learning step of perceptron_step with the check of
// perceptron_step_from. `Sum` holds the exact net input: std::int32_t when
// the caller has proved that it fits, else std::int64_t, which always does.
template <typename Sum, bool CHECK_WEIGHTS = true>
inline bool perceptron_step_checked(int k, const trainset::TrainingSet& set,
                                    const trainset::PatternValue* x, std::span<Weight> w,
                                    Wrap& wrap, bool& wrapped) {
  const std::int64_t exact = sizeof(Sum) == sizeof(std::int32_t) ? net_input_32(set.n, x, w.data())
                                                                 : net_input_64(set.n, x, w.data());
  return perceptron_step_from<CHECK_WEIGHTS>(k, set, x, w, exact, wrap, wrapped);
}

// The checked step for the vector in set.x.
template <typename Sum, bool CHECK_WEIGHTS = true>
inline bool perceptron_step_checked(int k, const trainset::TrainingSet& set, std::span<Weight> w,
                                    Wrap& wrap, bool& wrapped) {
  return perceptron_step_checked<Sum, CHECK_WEIGHTS>(k, set, set.x.data(), w, wrap, wrapped);
}

// Watches a run for its first wrap at little cost. The first epoch it sees
// checks every step and finds the largest magnitude of every component over
// the set; from then on a bound before each epoch proves for most epochs
// that no sum can leave 16 bits (the plain step runs), or else that every
// net input fits in 32 bits (the check runs on the plain step's own sum,
// and on the weights only when the bound cannot prove them inside 16 bits).
// After the first wrap every step is the plain one.
class WrapWatch {
 public:
  // `told`, when given, is called at the first wrap, as it happens.
  explicit WrapWatch(std::function<void(const Wrap&)> told = {}) : told_(std::move(told)) {}

  // The first wrap, once found.
  const std::optional<Wrap>& wrap() const { return wrap_; }

  // One epoch as perceptron_epoch, the epoch `epoch` of the run, watched.
  template <trainset::PatternSource Patterns>
  std::int64_t epoch(std::int64_t epoch, Patterns& patterns, trainset::TrainingSet& set,
                     std::span<Weight> w) {
    if (wrap_) {
      return perceptron_epoch(patterns, set, w);
    }
    if (largest_.size() != static_cast<std::size_t>(set.n)) {
      return first_epoch(epoch, patterns, set, w);
    }
    const Bound bound = bound_for(set.pattern_count, w);
    if (bound.net <= INT16_MAX && bound.weight <= INT16_MAX) {
      return perceptron_epoch(patterns, set, w);
    }
    if (bound.net <= INT32_MAX) {
      return bound.weight <= INT16_MAX ? checked_epoch<std::int32_t, false>(epoch, patterns, set, w)
                                       : checked_epoch<std::int32_t, true>(epoch, patterns, set, w);
    }
    return checked_epoch<std::int64_t, true>(epoch, patterns, set, w);
  }

 private:
  struct Bound {
    std::int64_t net;     // no net input of the epoch is further from 0
    std::int64_t weight;  // no weight of the epoch is further from 0
  };

  // The bound of an epoch that starts from the weights `w`: no weight moves
  // further than `pattern_count` corrections by the largest magnitude of
  // its component, and no net input beyond the sum of those furthest
  // weights times those magnitudes.
  Bound bound_for(int pattern_count, std::span<const Weight> w) const {
    Bound bound{0, 0};
    for (std::size_t i = 0; i < w.size(); ++i) {
      const std::int64_t reach =
          std::abs(std::int64_t{w[i]}) + std::int64_t{pattern_count} * largest_[i];
      bound.net += largest_[i] * reach;
      bound.weight = std::max(bound.weight, reach);
    }
    return bound;
  }

  // Records the first wrap, found in pattern k of epoch `epoch`.
  void found(Wrap wrap, std::int64_t epoch, int k) {
    wrap.epoch = epoch;
    wrap.pattern = k;
    wrap_ = wrap;
    if (told_) {
      told_(wrap);
    }
  }

  // Takes the pattern `x` into the least and greatest value of each
  // component; returns its largest magnitude. Kept to 16-bit minima and
  // maxima, which vectorise on any x86-64.
  std::int32_t gather(int n, const trainset::PatternValue* x) {
    trainset::PatternValue* const least = least_.data();
    trainset::PatternValue* const greatest = greatest_.data();
    trainset::PatternValue low = 0;
    trainset::PatternValue high = 0;
    for (int i = 0; i < n; ++i) {
      least[i] = std::min(least[i], x[i]);
      greatest[i] = std::max(greatest[i], x[i]);
      low = std::min(low, x[i]);
      high = std::max(high, x[i]);
    }
    return std::max(std::int32_t{high}, -std::int32_t{low});
  }

  // The first epoch: every step checked, and the largest magnitudes found.
  // A step's net input is summed in 64 bits only when its pattern's largest
  // magnitude times a bound on the sum of the weights' magnitudes cannot
  // prove the 32-bit sum exact.
  template <trainset::PatternSource Patterns>
  std::int64_t first_epoch(std::int64_t epoch, Patterns& patterns, trainset::TrainingSet& set,
                           std::span<Weight> w) {
    const int n = set.n;
    least_.assign(static_cast<std::size_t>(n), 0);
    greatest_.assign(static_cast<std::size_t>(n), 0);
    // Bounds the sum of the weights' magnitudes.
    std::int64_t weight_sum = 0;
    for (const Weight weight : w) {
      weight_sum += std::abs(std::int32_t{weight});
    }
    std::int64_t corrections = 0;
    trainset::for_each_pattern(patterns, set, [&](int k, const trainset::PatternValue* x) {
      if (wrap_) {
        corrections += perceptron_step(k, set, x, w) ? 1 : 0;
        return;
      }
      const std::int32_t most = gather(n, x);
      Wrap wrap;
      bool wrapped = false;
      if (most * weight_sum <= INT32_MAX
              ? perceptron_step_checked<std::int32_t>(k, set, x, w, wrap, wrapped)
              : perceptron_step_checked<std::int64_t>(k, set, x, w, wrap, wrapped)) {
        ++corrections;
        weight_sum += std::int64_t{n} * most;
      }
      if (wrapped) [[unlikely]] {
        found(wrap, epoch, k);
      }
    });
    largest_.resize(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < largest_.size(); ++i) {
      largest_[i] = std::max(std::int32_t{greatest_[i]}, -std::int32_t{least_[i]});
    }
    return corrections;
  }

  // An epoch of checked steps, with sums in `Sum`, until the first wrap;
  // plain steps after it.
  template <typename Sum, bool CHECK_WEIGHTS, trainset::PatternSource Patterns>
  std::int64_t checked_epoch(std::int64_t epoch, Patterns& patterns, trainset::TrainingSet& set,
                             std::span<Weight> w) {
    std::int64_t corrections = 0;
    Wrap wrap;
    bool wrapped = false;
    trainset::for_each_pattern(patterns, set, [&](int k, const trainset::PatternValue* x) {
      if (wrapped) [[unlikely]] {
        corrections += perceptron_step(k, set, x, w) ? 1 : 0;
        return;
      }
      if (perceptron_step_checked<Sum, CHECK_WEIGHTS>(k, set, x, w, wrap, wrapped)) {
        ++corrections;
      }
      if (wrapped) [[unlikely]] {
        found(wrap, epoch, k);
      }
    });
    return corrections;
  }

  std::function<void(const Wrap&)> told_;
  std::vector<trainset::PatternValue> least_;     // of each component, in the first epoch
  std::vector<trainset::PatternValue> greatest_;  // of each component, in the first epoch
  std::vector<std::int32_t> largest_;  // magnitude of each component over the set, once known
  std::optional<Wrap> wrap_;
};

// How train_perceptron ended. The counts are 64-bit, so that a long run
// reports its true count.
struct PerceptronOutcome {
  std::int64_t epochs = 0;       // epochs completed, the last one included
  std::int64_t corrections = 0;  // corrections over the whole run
  std::optional<std::int64_t> period =
      std::nullopt;                         // set when the weights repeat: the run never ends
  std::optional<Wrap> wrap = std::nullopt;  // the first wrap of its 16-bit sums
};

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
