#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "perceptron/lane_epoch.h"
#include "perceptron/perceptron_step.h"
#include "perceptron/wrap.h"
#include "trainset/pattern_store.h"
#include "trainset/training_set.h"

namespace trainers::perceptron {

// The watch of the 16-bit sums: epochs that learn exactly what
// perceptron_epoch learns, step for step, and tell the first step at which
// the rule in 16 bits parted from the rule in whole numbers, at little cost.
// The first epoch checks every step; later ones are proved safe by a bound
// and run perceptron_epoch, or check each step on its own 32-bit sum; both
// in lanes (perceptron/lane_epoch.h) where the patterns lie one after
// another.

// The learning step of perceptron_step once the exact net input `exact` is
// known: it learns exactly as that does (the same correction and update),
// and tells in `wrap` (pattern and epoch left to the caller) whether 16 bits
// parted it from the rule in whole numbers. A net input that wraps but keeps its side
// of 0 changes nothing and is not told. The weights are checked only with
// `CHECK_WEIGHTS`, when the caller cannot prove that no correction leaves
// 16 bits. Returns true after a correction, and `wrapped` true after a wrap.
template <bool CHECK_WEIGHTS>
inline bool perceptron_step_from(int k, const trainset::TrainingSet& set,
                                 const trainset::PatternValue* x, std::span<Weight> w,
                                 std::int64_t exact, Wrap& wrap, bool& wrapped) {
  const int n = set.n;
  switch (watched_correction(exact, set.target(k), wrap, wrapped)) {
    case 1:
      if constexpr (CHECK_WEIGHTS) {
        watch_weights<1>(n, x, w.data(), wrap, wrapped);
      }
      correct<1>(n, x, w.data());
      return true;
    case -1:
      if constexpr (CHECK_WEIGHTS) {
        watch_weights<-1>(n, x, w.data(), wrap, wrapped);
      }
      correct<-1>(n, x, w.data());
      return true;
    default:
      return false;
  }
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
      return plain_epoch(patterns, set, w);
    }
    if (largest_.size() != static_cast<std::size_t>(set.n)) {
      return first_epoch(epoch, patterns, set, w);
    }
    const Bound bound = bound_for(w);
    if (bound.net <= INT16_MAX && bound.weights_in_16_bits) {
      return plain_epoch(patterns, set, w);
    }
    if (bound.net <= INT32_MAX) {
      return bound.weights_in_16_bits
                 ? watched_epoch<LaneCheck::net_input>(epoch, patterns, set, w)
                 : watched_epoch<LaneCheck::net_input_and_weights>(epoch, patterns, set, w);
    }
    return checked_epoch<std::int64_t, true>(epoch, patterns, set, w);
  }

 private:
  struct Bound {
    std::int64_t net;         // no net input of the epoch is further from 0
    bool weights_in_16_bits;  // no weight of the epoch leaves 16 bits
  };

  // The bound of an epoch that starts from the weights `w`: no weight w_i
  // moves further than P corrections (P patterns) by the largest magnitude
  // M_i of its component, to R_i = |w_i| + P·M_i, and no net input beyond
  // the sum of M_i·R_i = M_i·|w_i| + P·M_i², whose second part is known
  // with the magnitudes. Unsigned products of 32 bits into 64, so that the
  // pass vectorises.
  Bound bound_for(std::span<const Weight> w) const {
    std::uint64_t net = spread_;
    int outside = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
      const std::int32_t v = w[i];
      const auto magnitude = static_cast<std::uint32_t>(v < 0 ? -v : v);
      net += std::uint64_t{magnitude} * largest_[i];
      outside |= static_cast<std::int32_t>(magnitude) > room_[i] ? 1 : 0;
    }
    return {static_cast<std::int64_t>(net), outside == 0};
  }

  // perceptron_epoch, in lanes where the patterns lie one after another.
  template <trainset::PatternSource Patterns>
  static std::int64_t plain_epoch(Patterns& patterns, trainset::TrainingSet& set,
                                  std::span<Weight> w) {
#if defined(__SSE2__)
    if (const std::span<const trainset::PatternValue> all = patterns.all_patterns(set);
        set.pattern_count > 0 && !all.empty()) [[likely]] {
      Wrap unused;
      bool wrapped = false;
      return lane_epoch<LaneCheck::none>(all, set, w, unused, wrapped);
    }
#endif
    return perceptron_epoch(patterns, set, w);
  }

  // An epoch whose net inputs a bound proved exact in 32 bits, checked as
  // CHECK says until the first wrap: in lanes where the patterns lie one
  // after another, else checked_epoch.
  template <LaneCheck CHECK, trainset::PatternSource Patterns>
  std::int64_t watched_epoch(std::int64_t epoch, Patterns& patterns, trainset::TrainingSet& set,
                             std::span<Weight> w) {
#if defined(__SSE2__)
    if (const std::span<const trainset::PatternValue> all = patterns.all_patterns(set);
        set.pattern_count > 0 && !all.empty()) [[likely]] {
      Wrap wrap;
      bool wrapped = false;
      const std::int64_t corrections = lane_epoch<CHECK>(all, set, w, wrap, wrapped);
      if (wrapped) [[unlikely]] {
        found(wrap, epoch, wrap.pattern);
      }
      return corrections;
    }
#endif
    return checked_epoch<std::int32_t, CHECK == LaneCheck::net_input_and_weights>(epoch, patterns,
                                                                                  set, w);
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
    room_.resize(largest_.size());
    spread_ = 0;
    const auto p = static_cast<std::uint32_t>(set.pattern_count);
    for (std::size_t i = 0; i < largest_.size(); ++i) {
      largest_[i] = static_cast<std::uint32_t>(
          std::max(std::int32_t{greatest_[i]}, -std::int32_t{least_[i]}));
      room_[i] = INT16_MAX - static_cast<std::int32_t>(p * largest_[i]);
      spread_ += std::uint64_t{p} * largest_[i] * largest_[i];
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
  // Once the first epoch has seen the set: the largest magnitude M_i of
  // each component over it, how far each weight may be from 0 at the start
  // of an epoch for P corrections by M_i to keep it inside 16 bits
  // (32767 - P·M_i), and the sum of P·M_i².
  std::vector<std::uint32_t> largest_;
  std::vector<std::int32_t> room_;
  std::uint64_t spread_ = 0;
  std::optional<Wrap> wrap_;
};

}  // namespace trainers::perceptron
