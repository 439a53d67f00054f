#pragma once

#include <cstdint>
#include <span>

#include "trainset/pattern_store.h"
#include "trainset/training_set.h"

namespace trainers::perceptron {

// The perceptron rule, as the programs learn by it. Every faster or checked
// way of running it (perceptron/wrap_watch.h) must learn exactly what these
// functions learn.

// A weight: 16-bit two's complement; sums and corrections wrap silently.
using Weight = std::int16_t;

// The sum of x[i] · w[i] over the n components, modulo 2^32. Each product of
// two 16-bit values fits in 32 bits, so its low 16 bits are the rule's 16-bit
// net input s, and it is the exact net input whenever that fits in 32 bits.
// Summed in 32 bits, the loop vectorises.
inline std::int32_t net_input_32(int n, const trainset::PatternValue* x, const Weight* w) {
  std::uint32_t sum = 0;
  for (int i = 0; i < n; ++i) {
    sum += static_cast<std::uint32_t>(std::int32_t{x[i]} * std::int32_t{w[i]});
  }
  return static_cast<std::int32_t>(sum);
}

// The correction the rule makes for a pattern of `target` whose net input is
// `s`: +1 (w += x) when s <= 0 and the target is 1, -1 (w -= x) when s > 0
// and the target is 0, else 0; any other target is never corrected. `s` is
// the 16-bit net input, or the exact one for the rule in whole numbers.
template <typename Sum>
inline int correction(Sum s, trainset::PatternValue target) {
  if (s <= 0 && target == 1) {
    return 1;
  }
  if (s > 0 && target == 0) {
    return -1;
  }
  return 0;
}

// w[i] += SIGN · x[i] for each of the n components, each weight wrapping to
// 16 bits.
template <int SIGN>
inline void correct(int n, const trainset::PatternValue* x, Weight* w) {
  for (int i = 0; i < n; ++i) {
    w[i] = static_cast<Weight>(w[i] + SIGN * x[i]);
  }
}

// The rule for pattern k, whose n = set.n values are at `x`:
//   s = sum of x[i] * w[i], in 16-bit two's complement   net input
//   s <= 0 and target 1: w[i] += x[i]                    a correction
//   s > 0 and target 0:  w[i] -= x[i]                    a correction
// Returns true after a correction. Inline, so that it compiles into the
// epoch loop.
inline bool perceptron_step(int k, const trainset::TrainingSet& set,
                            const trainset::PatternValue* x, std::span<Weight> w) {
  const int n = set.n;
  const auto s = static_cast<Weight>(net_input_32(n, x, w.data()));  // net input
  switch (correction(s, set.target(k))) {
    case 1:
      correct<1>(n, x, w.data());
      return true;
    case -1:
      correct<-1>(n, x, w.data());
      return true;
    default:
      return false;
  }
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

}  // namespace trainers::perceptron
