#pragma once

#include <span>
#include <vector>

#include "trainset/memory_patterns.h"
#include "trainset/training_set.h"

namespace bench {

// The straightforward exact solver that the check is measured against: a
// search for the same conflict (the shortest inseparable leading run of
// counted patterns by binary search, then the deletion filter from its end
// down, a pattern outside the current proof leaving without a solve), with
// every decision one solve of GLPK's rational simplex on the Farkas
// program, warm-started from the last. Returns the conflict, empty when the
// set can be separated; `solves` counts the rational solves.
std::vector<int> exact_baseline_conflict(const trainers::trainset::PatternMatrix& patterns,
                                         std::span<const trainers::trainset::PatternValue> targets,
                                         int& solves);

}  // namespace bench
