#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "separability/separability.h"
#include "trainset/memory_patterns.h"
#include "trainset/pattern_store.h"
#include "trainset/training_set.h"

namespace trainers::training {

// Reads every pattern from the open store with load_pattern, in order, exactly
// as an epoch does (so the strict record bound stops with 215 at the same
// pattern, and store errors are the same). Leaves the last pattern in set.x.
// Any other pattern source (patterns in memory) is read the same way.
template <trainset::PatternSource Patterns>
trainset::PatternMatrix read_patterns(Patterns& patterns, trainset::TrainingSet& set) {
  trainset::PatternMatrix matrix;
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

// What the check before training found.
struct SetCheck {
  separability::SeparabilityVerdict verdict;
  // When a reach was given and the set is separable only beyond it.
  std::optional<separability::BeyondReach> beyond;
};

// The check of a run before its first epoch: reads the patterns of
// `patterns` (read_patterns), decides, with a rule's `reach` also whether a
// separable set lies beyond it (beyond_reach), and frees the patterns again
// before it returns. `still_working` is passed on to decide_separability.
template <trainset::PatternSource Patterns>
SetCheck check_before_training(Patterns& patterns, trainset::TrainingSet& set,
                               const std::function<void()>& still_working,
                               std::optional<separability::WeightReach> reach = std::nullopt) {
  const trainset::PatternMatrix matrix = read_patterns(patterns, set);
  const auto targets = std::span(set.targets).first(static_cast<std::size_t>(set.pattern_count));
  SetCheck check;
  check.verdict = separability::decide_separability(matrix, targets, still_working);
  if (reach) {
    check.beyond =
        separability::beyond_reach(matrix, targets, check.verdict, *reach, still_working);
  }
  return check;
}

}  // namespace trainers::training
