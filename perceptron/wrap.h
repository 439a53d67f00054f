#pragma once

#include <cstdint>

#include "perceptron/perceptron_step.h"
#include "trainset/training_set.h"

namespace trainers::perceptron {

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

// The net input exactly, whatever it is (255 products of at most 2^30).
inline std::int64_t net_input_64(int n, const trainset::PatternValue* x, const Weight* w) {
  std::int64_t sum = 0;
  for (int i = 0; i < n; ++i) {
    sum += std::int64_t{std::int32_t{x[i]} * std::int32_t{w[i]}};
  }
  return sum;
}

// The rule's correction (correction) for a pattern of `target` whose exact
// net input is `exact`, read as its low 16 bits as the rule reads it; tells
// in `wrap` (what and values) and `wrapped` when the rule in whole numbers
// would correct otherwise. A net input that wraps but keeps its side of 0
// changes nothing and is not told.
template <typename Sum>
inline int watched_correction(Sum exact, trainset::PatternValue target, Wrap& wrap, bool& wrapped) {
  const auto s = static_cast<Weight>(exact);  // the net input the rule reads
  const int sign = correction(s, target);
  if (exact != s && correction(exact, target) != sign) [[unlikely]] {
    wrap.what = Wrap::What::net_input;
    wrap.exact = exact;
    wrap.reads_as = s;
    wrapped = true;
  }
  return sign;
}

// Before the correction w += SIGN · x of the rule (correct<SIGN>), tells in
// `wrap` the first weight it takes outside 16 bits, unless `wrapped`
// already. It only reads.
template <int SIGN>
inline void watch_weights(int n, const trainset::PatternValue* x, const Weight* w, Wrap& wrap,
                          bool& wrapped) {
  // A pass that only reads vectorises whatever the compiler knows of the
  // two vectors. Not 0 when some weight leaves 16 bits.
  std::int32_t outside = 0;
  for (int i = 0; i < n; ++i) {
    const std::int32_t v = std::int32_t{w[i]} + SIGN * std::int32_t{x[i]};
    outside |= v - static_cast<Weight>(v);
  }
  if (outside != 0 && !wrapped) [[unlikely]] {
    for (int i = 0; i < n; ++i) {
      const std::int32_t v = std::int32_t{w[i]} + SIGN * std::int32_t{x[i]};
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

}  // namespace trainers::perceptron
