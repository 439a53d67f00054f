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
//      with an exact simplex (exact_simplex) where floating point fails,
//      kept from one decision of the search to the next;
//   3. an inseparable set is narrowed by a deletion filter (conflict_search)
//      to an irreducible conflict, whose multipliers (conflict_certificate)
//      are the proof shown to the user.
// The solvers run on a thread of their own with their memory bounded
// (solver_thread, solver_memory), so the caller keeps a live status line.
// This is the only code that links GLPK, GMP and FLINT, and steps 2 and 3
// are a module that a program opens only when step 1 has not decided
// (solver_module).

#include <functional>
#include <optional>
#include <span>

#include "separability/verdict.h"
#include "trainset/memory_patterns.h"
#include "trainset/training_set.h"

namespace trainers::separability {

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
