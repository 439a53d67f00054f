#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "separability/solve_work.h"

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

}  // namespace trainers::separability
