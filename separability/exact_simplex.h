#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "trainset/memory_patterns.h"
#include "trainset/training_set.h"

namespace trainers::separability {

// A basis to start from, such as a floating-point solver's: the rows
// 0 ... patterns.n of the program whose artificial (slack) column is basic,
// and the patterns whose multiplier is, one basic column per row in all;
// or fewer, which artificial columns complete to a basis.
struct StartingBasis {
  std::vector<int> rows;
  std::vector<int> patterns;
};

// What decide_exactly found for one subset of the patterns.
struct ExactDecision {
  bool separable = false;
  // When not separable: 1-based pattern numbers, ascending, of the subset's
  // patterns whose Farkas multipliers are positive in the solution found;
  // these patterns alone cannot be separated. Not necessarily irreducible.
  std::vector<int> proof;
  // When separable: patterns.n integer weights that separate the subset,
  // checked in exact arithmetic; empty when the weights found do not fit in
  // 64 bits, which are then in `wide_weights`, in decimal. They are the program's exact
  // multipliers, as large as the determinants of the patterns' values (some 1,600 bits on a
  // separable 255 x 120 set of 16-bit values), whether or not smaller weights exist.
  std::vector<std::int64_t> weights;
  std::vector<std::string> wide_weights;
  // Simplex pivots made, and whether from the starting basis given, for
  // tests and measurements.
  int pivots = 0;
  bool warm = false;
};

// Decides exactly whether some w gives w·x > 0 for every target-1 pattern and
// w·x <= 0 for every target-0 pattern among the patterns numbered in
// `subset` (1-based, in any order, a repeated number counting once);
// patterns with other targets do not count. `targets` holds one target per
// pattern.
//
// Always ends: the simplex method in exact integer arithmetic with the
// lexicographic ratio test, which never comes back to a basis, however
// degenerate the program. It is the last resort of the separability check,
// for programs that the floating-point solver gets wrong or the rational
// simplex does not end on, where it takes far less time than the rational
// simplex (docs/design.md). Holds no FLINT numbers when it returns and frees
// FLINT's caches of the calling thread, so it may run on a thread of its
// own. Throws std::invalid_argument for a number outside 1 ...
// patterns.count.
//
// With `start`, the simplex method begins at that basis, reached from the
// artificial one by a pivot for each of its patterns that is in the
// subset (`warm` when every one of them could enter; otherwise from as
// much of it as did); a point that is not feasible is made so by one more
// artificial column. From a floating solver's basis that is nearly right
// what is left takes a few pivots, where the artificial basis takes
// hundreds (near pairs: some 800). The answer is the same; a proof or
// weights may differ.
ExactDecision decide_exactly(const trainset::PatternMatrix& patterns,
                             std::span<const trainset::PatternValue> targets,
                             std::span<const int> subset, const StartingBasis* start = nullptr);

// The exact simplex of one search's decisions (conflict_search), kept from
// each decision to the next: each starts from the basis the last one ended
// at, with the columns now left out taken out of it by a pivot each, where
// a start anew takes a pivot for each of its columns from the artificial
// basis. Its numbers (the basis inverse modulo a prime, the basic values
// and the multipliers) are held from one decision to the next. Answers as
// decide_exactly's, with the same checks.
class ExactSearch {
 public:
  // `counted`: the search's patterns, ascending, each with a target of 0 or
  // 1; REQUIRES: the patterns and targets outlive the search.
  ExactSearch(const trainset::PatternMatrix& patterns,
              std::span<const trainset::PatternValue> targets, std::vector<int> counted);
  // Frees FLINT's caches of the calling thread after the search's numbers.
  ~ExactSearch();
  ExactSearch(const ExactSearch&) = delete;
  ExactSearch& operator=(const ExactSearch&) = delete;

  // Decides the subset of the counted patterns whose entry of `on` (one per
  // pattern, in their order) is true: the first time from `start` where one
  // is given, as decide_exactly does, and afterwards from where the last
  // decision ended, brought by a pivot for each of `start`'s patterns that
  // is not basic there, where one is given. `pivots` counts this
  // decision's own.
  ExactDecision decide(const std::vector<bool>& on, const StartingBasis* start);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace trainers::separability
