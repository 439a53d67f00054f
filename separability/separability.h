#pragma once

// The separability engine decides, before training, whether some weights put
// every target-1 pattern on the positive side of a straight cut and every
// target-0 pattern on the other, and proves it either way:
//   1. the perceptron rule in 64-bit integers (exact_witness), given a short
//      budget, finds weights for most separable sets at once;
//   2. otherwise a linear program over the patterns' multipliers, solved by
//      GLPK in floating point (farkas_program), decides the whole set; each
//      floating answer is made exact where it arises: weights checked in
//      whole numbers, or a proof whose null space FLINT computes exactly,
//      with an exact simplex (exact_simplex) where floating point fails;
//   3. an inseparable set is narrowed by a deletion filter (conflict_search)
//      to an irreducible conflict, whose multipliers (conflict_certificate)
//      are the proof shown to the user.
// The solvers run on a thread of their own with their memory bounded
// (solver_thread, solver_memory), so the caller keeps a live status line.
// This is the only code that links GLPK, GMP and FLINT, and steps 2 and 3
// are a module that a program opens only when step 1 has not decided
// (solver_module).

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "separability/solve_work.h"
#include "trainset/memory_patterns.h"
#include "trainset/training_set.h"

namespace trainers::separability {

// The answer to whether a training set can be separated.
struct SeparabilityVerdict {
  // Empty when separable; else 1-based pattern numbers, ascending, of an
  // irreducible conflict: no weights separate them, and leaving out any one
  // of them makes the rest separable.
  std::vector<int> conflict;
  // When separable: an integer weight vector that separates the counted
  // patterns, checked in exact arithmetic. Empty when no such vector was
  // found in 64 bits, which happens for sets that need weights spanning
  // more than about 53 bits (ratios of 32767 chained over a few inputs,
  // say); the weights are then in `wide_weights`.
  std::vector<std::int64_t> weights;
  // When separable and `weights` is empty: the separating weights in
  // decimal, as wide as they need to be (separates() checks them exactly).
  std::vector<std::string> wide_weights;
  // When not separable: the proof, one positive decimal multiplier for each
  // pattern of the conflict, in its order, with no common factor: the
  // multiples of the target-1 patterns add up to those of the target-0 ones
  // (certify_conflict). Empty in the rare case that it could not be had.
  std::vector<std::string> multipliers;
  // How the answer was reached, for tests and measurements.
  using Work = SolveWork;
  Work work;

  bool separable() const { return conflict.empty(); }
};

// Decides exactly whether some w gives w·x > 0 for every target-1 pattern and
// w·x <= 0 for every target-0 pattern; patterns with any other target do not
// count. `targets` holds one target per pattern. `still_working`, when given,
// is called now and then (at least every ~100 ms of work) so a caller can show
// progress.
//
// The conflict is the one that this deletion filter leaves: start from all
// counted patterns; for k from the last to the first, leave k out whenever
// the patterns still kept, without k, still cannot be separated.
SeparabilityVerdict decide_separability(const trainset::PatternMatrix& patterns,
                                        std::span<const trainset::PatternValue> targets,
                                        const std::function<void()>& still_working = {});

// What a rule's arithmetic holds exactly: weights that are `unit` times
// whole numbers (the perceptron's 1, the delta rule's learning rate 10),
// each of a magnitude up to `limit` (2^15 for 16 bits; 2^53 for doubles).
struct WeightReach {
  long unit;
  long limit;
};

// A separable set beyond a rule's reach: every weight vector the rule can
// hold that separates it, exactly, has a weight of at least 2^log2_weights
// in magnitude, beyond the reach's limit; from zero weights, that takes at
// least 2^log2_corrections corrections of a weight by at most `unit` times
// the largest input magnitude each.
struct BeyondReach {
  int log2_weights = 0;
  int log2_corrections = 0;
};

// For a separable `verdict` of these patterns, whether the set lies beyond
// `reach`. Costs nothing when the verdict's weights lie within it, little
// when those weights scaled down into it still separate; only otherwise is
// the smallest separating weights' size bounded by a linear program made
// exact by its dual solution (weight_bound.h), which proves only that no
// weights smaller than the bound separate: nothing is told unless it puts
// them beyond the reach. `still_working` as for decide_separability.
std::optional<BeyondReach> beyond_reach(const trainset::PatternMatrix& patterns,
                                        std::span<const trainset::PatternValue> targets,
                                        const SeparabilityVerdict& verdict, WeightReach reach,
                                        const std::function<void()>& still_working = {});

}  // namespace trainers::separability
