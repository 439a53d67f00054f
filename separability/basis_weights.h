#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "trainset/memory_patterns.h"
#include "trainset/training_set.h"

namespace trainers::separability {

// Separating weights in whole numbers of any size: in 64 bits where every
// component fits, else in decimal.
struct ExactWeights {
  std::vector<std::int64_t> small;   // empty when a component does not fit in 64 bits
  std::vector<std::string> decimal;  // only when `small` is empty
};

// The equations of a basis of the margin program (FarkasProgram): for each
// pattern k of `tight` (each with a target of 0 or 1), s[k] * w·x[k], plus
// the limit row's dual for a target-1 pattern where `limit_row` is set,
// equals 1 (s = +1 for target 1, -1 for 0); the weights of the inputs not
// in `free_inputs` (0-based, ascending) are 0. When the floating-point
// solver's basis is right, this square system has one solution, and it
// separates the patterns as the program's duals do.
//
// Solves the system exactly (FLINT), scales the rational w to whole numbers
// without common factor, and returns them when they put every pattern of
// `checked` on its side, summed exactly: w·x > 0 for target 1, w·x <= 0 for
// target 0. Nothing when the system is not square, is singular, or its
// solution does not separate `checked`. Frees FLINT's caches of the calling
// thread before it returns.
//
// With `shifts` (one per pattern of `tight`), the equation of pattern k is
// s[k] * w·x[k], plus 2^shift times the limit row's dual where it has one,
// equals 2^shift: the basis of the program whose column k is divided by
// 2^shift (FarkasProgram's program in shifted scales).
std::optional<ExactWeights> basis_weights(const trainset::PatternMatrix& patterns,
                                          std::span<const trainset::PatternValue> targets,
                                          std::span<const int> tight,
                                          std::span<const int> free_inputs, bool limit_row,
                                          std::span<const int> checked,
                                          std::span<const int> shifts = {});

// The weights mantissas[i] * 2^exponents[i] (patterns.n of each), divided
// by their common factor, when they put every pattern of `checked` on its
// side, summed exactly; nothing otherwise. For the floating duals of a
// program in shifted scales, rounded: weights of thousands of bits, each
// known to a double's precision. Frees FLINT's caches of the calling thread
// before it returns.
std::optional<ExactWeights> scaled_weights(const trainset::PatternMatrix& patterns,
                                           std::span<const trainset::PatternValue> targets,
                                           std::span<const std::int64_t> mantissas,
                                           std::span<const int> exponents,
                                           std::span<const int> checked);

// True when the decimal weights `w` (patterns.n of them) give w·x > 0 for
// every target-1 pattern and w·x <= 0 for every target-0 pattern, summed
// exactly; patterns with other targets do not count. False for a component
// that is not a decimal whole number.
bool separates(const trainset::PatternMatrix& patterns,
               std::span<const trainset::PatternValue> targets, std::span<const std::string> w);

}  // namespace trainers::separability
