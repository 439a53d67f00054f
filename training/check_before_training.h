#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>

#include "training/progress_line.h"
#include "training/separability.h"
#include "trainset/memory_patterns.h"
#include "trainset/pattern_store.h"
#include "trainset/training_set.h"

namespace trainset {

// Reads every pattern from the open store with load_pattern, in order, exactly
// as an epoch does (so the strict record bound stops with 215 at the same
// pattern, and store errors are the same). Leaves the last pattern in set.x.
// Any other pattern source (patterns in memory) is read the same way.
template <PatternSource Patterns>
PatternMatrix read_patterns(Patterns& patterns, TrainingSet& set) {
  PatternMatrix matrix;
  matrix.n = set.n;
  matrix.values.reserve(static_cast<std::size_t>(set.n) *
                        static_cast<std::size_t>(set.pattern_count));
  for (int k = 1; k <= set.pattern_count; ++k) {
    patterns.load_pattern(k, set);
    matrix.values.insert(matrix.values.end(), set.x.begin(), set.x.begin() + set.n);
    matrix.count = k;
  }
  return matrix;
}

// What the status line says while the check runs, and in a narrow window
// (no wider than "epoch 1", so that it fits wherever the line of training
// does).
inline constexpr std::string_view CHECKING_STATUS =
    "checking whether the patterns can be separated";
inline constexpr std::string_view CHECKING_BRIEF = "check";

// The check of a run before its first epoch: reads the patterns of
// `patterns` (read_patterns), decides, and frees them again before it
// returns. `still_working` is passed on to decide_separability.
template <PatternSource Patterns>
SeparabilityVerdict check_before_training(Patterns& patterns, TrainingSet& set,
                                          const std::function<void()>& still_working) {
  const PatternMatrix matrix = read_patterns(patterns, set);
  return decide_separability(
      matrix, std::span(set.targets).first(static_cast<std::size_t>(set.pattern_count)),
      still_working);
}

// The same for a trainer on its open `store`, while `progress` says that the
// set is being checked.
SeparabilityVerdict check_before_training(PatternStore& store, TrainingSet& set,
                                          ProgressLine& progress);

}  // namespace trainset
