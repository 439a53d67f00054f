// The hard kinds of set, made small: the check's conflict is the one that the
// straightforward exact solver's deletion filter leaves, and its multipliers
// are an identity of the conflict's patterns, checked here in whole numbers.
#include "tests/family_sets.h"

#include <flint/flint.h>
#include <flint/fmpz.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/exact_baseline.h"
#include "separability/basis_weights.h"
#include "separability/exact_witness.h"
#include "separability/separability.h"

namespace trainers {

namespace {

using trainset::PatternMatrix;
using trainset::PatternValue;

using Checked = testing_support::MatrixSet;

// True when every multiplier is a positive whole number and the sum of
// multiplier * x over the conflict's target-1 patterns equals the same sum
// over its target-0 ones, input by input and in the bias.
bool is_identity(const Checked& set, const std::vector<int>& conflict,
                 const std::vector<std::string>& multipliers) {
  if (multipliers.size() != conflict.size()) {
    return false;
  }
  bool holds = true;
  fmpz_t m;
  fmpz_t sum;
  fmpz_init(m);
  fmpz_init(sum);
  for (int i = 0; i < set.patterns.n && holds; ++i) {
    fmpz_zero(sum);
    for (std::size_t k = 0; k < conflict.size() && holds; ++k) {
      holds = fmpz_set_str(m, multipliers[k].c_str(), 10) == 0 && fmpz_sgn(m) > 0;
      const long x = set.patterns.pattern(conflict[k])[static_cast<std::size_t>(i)];
      const bool one = set.targets[static_cast<std::size_t>(conflict[k] - 1)] == 1;
      fmpz_mul_si(m, m, one ? x : -x);
      fmpz_add(sum, sum, m);
    }
    holds = holds && fmpz_is_zero(sum);
  }
  fmpz_clear(sum);
  fmpz_clear(m);
  flint_cleanup();
  return holds;
}

TEST(FamilySets, ConflictsAreTheReferenceFiltersAndCertified) {
  const struct {
    const char* family;
    std::vector<int> sizes;
    unsigned seed;
  } cases[] = {
      // Chains among random patterns of -99 ... 99 and of 16 bits.
      {"chain", {12, 14, 99}, 1},
      {"chain", {16, 10, 99}, 2},
      {"chain", {10, 16, 32767}, 3},
      {"chain", {14, 12, 32767}, 4},
      // A chain on the first inputs among dense 16-bit patterns: separable
      // with fewer patterns than values, mostly not with more.
      {"chain_dense", {6, 20, 12}, 1},
      {"chain_dense", {4, 10, 20}, 2},
      // Rows each a step from an earlier one, in each of the shapes: from a
      // random earlier row, the row before, the first row; by -1 or 1; on one
      // input; from a first row at the bounds; near multiples; near inputs.
      {"near_rows", {12, 30}, 1},
      {"near_rows", {20, 40}, 2},
      {"near_walk", {14, 36}, 3},
      {"near_star", {14, 36}, 4},
      {"near_rows_pm", {14, 36}, 5},
      {"near_rows_one", {14, 36}, 6},
      {"near_walk_one", {14, 36}, 7},
      {"near_bounds", {14, 36}, 8},
      {"near_multiples", {14, 36}, 9},
      {"near_columns", {14, 36}, 11},
      // Near pairs among random one-signed patterns.
      {"near_pairs", {16, 6, 30}, 1},
      {"near_pairs", {24, 10, 36}, 2},
      // One conflict of every pattern, its multipliers the null vector's.
      {"null_signs", {14}, 1},
      {"null_signs", {30}, 2},
      // Random patterns of every shape.
      {"random", {6, 40, 1}, 1},
      {"random", {20, 40, 32767}, 2},
      {"random", {40, 30, 5}, 3},
  };
  for (const auto& c : cases) {
    const std::string what = std::string(c.family) + " seed " + std::to_string(c.seed);
    const auto made = testing_support::family_set(c.family, c.sizes, c.seed);
    ASSERT_TRUE(made.has_value()) << what;
    const Checked set = testing_support::matrix_set(*made);
    const separability::SeparabilityVerdict verdict =
        separability::decide_separability(set.patterns, set.targets);
    int solves = 0;
    EXPECT_EQ(verdict.conflict, bench::exact_baseline_conflict(set.patterns, set.targets, solves))
        << what;
    if (!verdict.separable()) {
      EXPECT_TRUE(is_identity(set, verdict.conflict, verdict.multipliers)) << what;
    } else {
      EXPECT_TRUE(verdict.weights.empty()
                      ? separability::separates(set.patterns, set.targets, verdict.wide_weights)
                      : separability::separates(set.patterns, set.targets, verdict.weights))
          << what;
    }
  }
}

// Each near-row shape makes what its name says: every row after the first
// within 1, input by input, of the earlier row it is drawn from (the row
// before it, the first row, or some earlier one), with as many inputs moved
// as the shape moves; near_columns the same over the inputs.
TEST(FamilySets, NearRowsAreStepsFromTheirRows) {
  enum class From { some_earlier, previous, first };
  const struct {
    const char* family;
    From from;
    int most_moved;  // of 20 inputs
    int least_moved;
  } cases[] = {
      {"near_rows", From::some_earlier, 20, 0},    {"near_walk", From::previous, 20, 0},
      {"near_star", From::first, 20, 0},           {"near_rows_pm", From::some_earlier, 20, 20},
      {"near_rows_one", From::some_earlier, 1, 1}, {"near_walk_one", From::previous, 1, 1},
      {"near_bounds", From::previous, 20, 0},
  };
  // The inputs of `b` moved from `a`, or -1 where one moved by more than 1.
  const auto moved = [](const std::vector<int>& a, const std::vector<int>& b) {
    int count = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      const int d = std::abs(a[i] - b[i]);
      if (d > 1) {
        return -1;
      }
      count += d;
    }
    return count;
  };
  for (const auto& c : cases) {
    const auto set = *testing_support::family_set(c.family, {20, 60}, 1);
    for (std::size_t k = 1; k < set.size(); ++k) {
      bool found = false;
      for (std::size_t j = 0; j < k && !found; ++j) {
        const bool may = c.from == From::some_earlier || (c.from == From::previous && j == k - 1) ||
                         (c.from == From::first && j == 0);
        const int m = moved(set[j].inputs, set[k].inputs);
        found = may && m >= c.least_moved && m <= c.most_moved;
      }
      EXPECT_TRUE(found) << c.family << " row " << k + 1;
    }
  }
  const auto bounds = *testing_support::family_set("near_bounds", {20, 60}, 1);
  for (const int v : bounds.front().inputs) {
    EXPECT_EQ(std::abs(v), 32767);
  }
  // near_columns: input i's values over the patterns within 1 of an earlier
  // input's.
  const auto columns = *testing_support::family_set("near_columns", {20, 60}, 1);
  std::vector<std::vector<int>> inputs(20);
  for (const auto& p : columns) {
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      inputs[i].push_back(p.inputs[i]);
    }
  }
  for (std::size_t i = 1; i < inputs.size(); ++i) {
    bool found = false;
    for (std::size_t j = 0; j < i && !found; ++j) {
      found = moved(inputs[j], inputs[i]) >= 0;
    }
    EXPECT_TRUE(found) << "near_columns input " << i + 1;
  }
}

// The generator is refused a name it does not know and a wrong count of
// sizes; a null-sign set is one conflict of all its patterns.
TEST(FamilySets, NamesAndShapes) {
  EXPECT_FALSE(testing_support::family_set("chains", {10, 10, 99}, 1));
  EXPECT_FALSE(testing_support::family_set("chain", {10, 10}, 1));
  const Checked set =
      testing_support::matrix_set(*testing_support::family_set("null_signs", {20}, 5));
  EXPECT_EQ(set.patterns.count, 22);
  const separability::SeparabilityVerdict verdict =
      separability::decide_separability(set.patterns, set.targets);
  EXPECT_EQ(verdict.conflict.size(), 22U);
  EXPECT_EQ(verdict.work.irreducible_stops, 1);
}

}  // namespace

}  // namespace trainers
