#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "trainset/memory_patterns.h"
#include "trainset/training_set.h"

namespace trainers::separability {

// Exact arithmetic over patterns, and the quick search for separating
// weights that most separable sets end in.

__extension__ typedef __int128 Int128;

// True for the targets the check counts: 0 and 1.
inline bool is_counted(trainset::PatternValue target) {
  return target == 0 || target == 1;
}

// w·x summed exactly: |x| <= 2^15, |w| < 2^63 and n <= 255 keep it below 2^86.
inline Int128 exact_dot(std::span<const trainset::PatternValue> x,
                        std::span<const std::int64_t> w) {
  Int128 s = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    s += Int128{x[i]} * w[i];
  }
  return s;
}

// True when the net input s puts a pattern of `target` on its side: s > 0
// for target 1, s <= 0 for target 0.
inline bool on_its_side(Int128 s, trainset::PatternValue target) {
  return target == 1 ? s > 0 : s <= 0;
}

// True when w·x > 0 for every target-1 pattern and w·x <= 0 for every
// target-0 pattern, summed exactly; patterns with other targets do not count.
// `w` must have patterns.n components.
bool separates(const trainset::PatternMatrix& patterns,
               std::span<const trainset::PatternValue> targets, std::span<const std::int64_t> w);

// The perceptron rule in 64-bit integers over the counted patterns, from zero
// weights, epoch by epoch until one makes no correction or a few
// milliseconds of work run out. Its weights separate the set when it ends:
// every pattern was on its side during the last epoch and the weights did
// not change in it.
std::optional<std::vector<std::int64_t>> perceptron_witness(
    const trainset::PatternMatrix& patterns, std::span<const trainset::PatternValue> targets);

}  // namespace trainers::separability
