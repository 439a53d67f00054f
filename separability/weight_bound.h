#pragma once

#include <optional>
#include <span>

#include "trainset/memory_patterns.h"
#include "trainset/training_set.h"

namespace trainers::separability {

// A lower bound on the size of separating weights, proved exactly.
//
// Whole-number weights w that separate the counted patterns give w·x >= 1
// for every target-1 pattern and w·x <= 0 for every target-0 one. For any
// multipliers y >= 0 of the patterns, let g be the sum of y[k] * x[k] over
// the target-1 patterns less that over the target-0 ones. Then
//   sum of y[k] over target 1  <=  w·g  <=  max |w[i]| * sum |g[i]|,
// so max |w[i]| >= (sum of target-1 y) / (sum |g[i]|): a bound that needs
// nothing but y, checked in whole numbers, to hold. The best such y are
// the optimal duals of the linear program
//   minimise t  over w, t  subject to  w·x >= 1 (target 1), w·x <= 0
//   (target 0), -t <= w[i] <= t,
// (solved as its equivalent with every |w[i]| <= 1, maximising the least
// w·x over target 1), whose floating-point basis is solved exactly for
// them, and where that proves too little GLPK's rational simplex finds the
// optimal basis, within a time limit, of a program whose values a double
// still holds. A wrong basis only
// weakens the bound: it can never claim too much, and it claims only that
// no smaller weights exist, never that weights of that size separate.
struct WeightBound {
  // Whether scale * bound > limit, and floor(log2(scale * bound)), where
  // that is at least 1; `scale` and `limit` as given to
  // smallest_weights_bound.
  bool beyond = false;
  int log2_bound = 0;
  // floor(log2(bound / step)), where that is at least 1: some weight must
  // move at least this far from 0 in corrections of at most `step` each.
  int log2_steps = 0;
};

// How long the bound's programs may take: the floating simplex on the whole
// set; GLPK's rational simplex on every program together; and on the whole
// set once a part has proved a bound beyond the limit. Tests narrow them to
// reach what comes after a program cut off.
struct BoundBudget {
  int float_milliseconds = 1000;
  int exact_milliseconds = 4000;
  int refine_milliseconds = 250;
};

// Bounds, for the counted patterns of a separable set, the largest
// magnitude of any whole-number weight vector that separates them, and
// compares scale times the bound with `limit` (the weights of a rule that
// are `scale` times whole numbers, held exactly up to `limit`). Weights that
// separate the set separate every part of it, so a bound proved on a part
// holds for the whole: where the whole set's floating basis proves too
// little, parts of it are bounded exactly, growing, until one lies beyond
// (the first one beyond is told, which may be less than the whole set's).
// `found` holds the magnitudes of separating weights found before, one per
// input, which order the parts: first the patterns whose inputs all have
// small weights there, as the first links of a chain have. Nothing when no
// bound above 0 was found. Call on a thread prepared for the solver
// libraries (prepare_solver_libraries); a lack of memory inside them throws
// the run-time error for it.
std::optional<WeightBound> smallest_weights_bound(const trainset::PatternMatrix& patterns,
                                                  std::span<const trainset::PatternValue> targets,
                                                  long scale, long limit, long step,
                                                  std::span<const long double> found,
                                                  BoundBudget budget = {});

}  // namespace trainers::separability
