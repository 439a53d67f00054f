#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "training/progress_line.h"
#include "trainset/memory_patterns.h"
#include "trainset/pattern_store.h"
#include "trainset/training_set.h"

namespace trainset {

// The answer to whether a training set can be separated.
struct SeparabilityVerdict {
  // Empty when separable; else 1-based pattern numbers, ascending, of an
  // irreducible conflict: no weights separate them, and leaving out any one
  // of them makes the rest separable.
  std::vector<int> conflict;
  // When separable: an integer weight vector that separates the counted
  // patterns, checked in exact arithmetic. Empty when the solvers' weights
  // could not be rounded to such a vector in 64 bits, which happens for sets
  // that need weights spanning more than about 53 bits (ratios of 32767
  // chained over a few inputs, say); the verdict then stands on the
  // rational simplex alone.
  std::vector<std::int64_t> weights;
  // How the answer was reached, for tests and measurements.
  struct Work {
    int float_solves = 0;     // floating-point simplex runs
    int float_limits = 0;     // of which cut off by their iteration or time limit
    int exact_solves = 0;     // rational simplex runs
    int rounding_misses = 0;  // floating solutions whose rounding failed the exact check
  } work;

  bool separable() const { return conflict.empty(); }
};

// True when w·x > 0 for every target-1 pattern and w·x <= 0 for every
// target-0 pattern, summed exactly; patterns with other targets do not count.
// `w` must have patterns.n components.
bool separates(const PatternMatrix& patterns, std::span<const PatternValue> targets,
               std::span<const std::int64_t> w);

// Decides exactly whether some w gives w·x > 0 for every target-1 pattern and
// w·x <= 0 for every target-0 pattern; patterns with any other target do not
// count. `targets` holds one target per pattern. `still_working`, when given,
// is called now and then (at least every ~100 ms of work) so a caller can show
// progress.
//
// The conflict is the one that this deletion filter leaves: start from all
// counted patterns; for k from the last to the first, leave k out whenever
// the patterns still kept, without k, still cannot be separated.
SeparabilityVerdict decide_separability(const PatternMatrix& patterns,
                                        std::span<const PatternValue> targets,
                                        const std::function<void()>& still_working = {});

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

// What the status line says while the check runs.
inline constexpr std::string_view CHECKING_STATUS =
    "checking whether the patterns can be separated";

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

// "1, 2, 3 a 4" style list: numbers separated by ", " with " <conjunction> "
// before the last; a single number alone, nothing for none.
std::string list_patterns(std::span<const int> numbers, std::string_view conjunction);

}  // namespace trainset
