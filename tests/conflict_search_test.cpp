// The conflict the check reports is the one a literal deletion filter leaves,
// whichever solver answered on the way, and separates() compares exactly.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "separability/basis_weights.h"
#include "separability/conflict_certificate.h"
#include "separability/exact_simplex.h"
#include "separability/exact_witness.h"
#include "separability/separability.h"
#include "tests/test_sets.h"

namespace trainers {

namespace {

using testing_support::only;
using testing_support::with_bias;
using trainset::PatternMatrix;
using trainset::PatternValue;

// The conflict by its definition: start from every counted pattern and, for
// k from the last to the first, leave k out whenever the patterns still kept
// cannot be separated without it. Empty when the whole set can be separated.
std::vector<int> literal_deletion_filter(const PatternMatrix& patterns,
                                         const std::vector<PatternValue>& targets) {
  std::vector<int> kept;
  for (int k = 1; k <= patterns.count; ++k) {
    const PatternValue target = targets[static_cast<std::size_t>(k - 1)];
    if (target == 0 || target == 1) {
      kept.push_back(k);
    }
  }
  const auto [all, all_targets] = only(patterns, targets, kept);
  if (separability::decide_separability(all, all_targets).separable()) {
    return {};
  }
  for (std::size_t i = kept.size(); i-- > 0;) {
    std::vector<int> without = kept;
    without.erase(without.begin() + static_cast<std::ptrdiff_t>(i));
    const auto [part, part_targets] = only(patterns, targets, without);
    if (!separability::decide_separability(part, part_targets).separable()) {
      kept = std::move(without);
    }
  }
  return kept;
}

// The same filter with every answer from the exact simplex, which shares no
// code with the check's floating-point path.
std::vector<int> exact_deletion_filter(const PatternMatrix& patterns,
                                       const std::vector<PatternValue>& targets) {
  std::vector<int> kept;
  for (int k = 1; k <= patterns.count; ++k) {
    if (targets[static_cast<std::size_t>(k - 1)] == 0 ||
        targets[static_cast<std::size_t>(k - 1)] == 1) {
      kept.push_back(k);
    }
  }
  if (separability::decide_exactly(patterns, targets, kept).separable) {
    return {};
  }
  for (std::size_t i = kept.size(); i-- > 0;) {
    std::vector<int> without = kept;
    without.erase(without.begin() + static_cast<std::ptrdiff_t>(i));
    if (!separability::decide_exactly(patterns, targets, without).separable) {
      kept = std::move(without);
    }
  }
  return kept;
}

TEST(ConflictSearch, LeavesWhatTheLiteralDeletionFilterLeaves) {
  std::mt19937 random(23);
  int inseparable = 0;
  for (int round = 0; round < 300; ++round) {
    const int count = std::uniform_int_distribution(3, 12)(random);
    const int inputs = std::uniform_int_distribution(1, 3)(random);
    std::vector<std::vector<int>> rows;
    std::vector<PatternValue> targets;
    for (int k = 0; k < count; ++k) {
      std::vector<int> row;
      for (int i = 0; i < inputs; ++i) {
        row.push_back(std::uniform_int_distribution(-3, 3)(random));
      }
      rows.push_back(row);
      // Now and then a target that does not count.
      targets.push_back(
          static_cast<PatternValue>(std::uniform_int_distribution(0, 20)(random) == 0
                                        ? 2
                                        : std::uniform_int_distribution(0, 1)(random)));
    }
    const PatternMatrix patterns = with_bias(rows, inputs);
    const std::vector<int> expected = literal_deletion_filter(patterns, targets);
    inseparable += expected.empty() ? 0 : 1;
    EXPECT_EQ(separability::decide_separability(patterns, targets).conflict, expected)
        << "round " << round;
  }
  // The random sets reach both answers often enough to mean something.
  EXPECT_GT(inseparable, 50);
  EXPECT_LT(inseparable, 250);
}

// Chains that force weights growing 32767-fold, among random patterns: the
// floating-point answers are wrong on many of their subsets. The wrong
// ones are caught (their proofs' null spaces certify nothing), made exact
// where a floating basis allows (solved exactly: weights of any width) and
// otherwise decided in the scales of the last exact weights or by the exact
// simplex; the conflict is the literal
// filter's all the same, and a separable verdict's weights separate exactly.
TEST(ConflictSearch, FloatingAnswersThatAreWrongAreCaught) {
  separability::SolveWork work;
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 random(seed);
    const int inputs = 4 + static_cast<int>(seed % 5);
    const int others = 2 + static_cast<int>(seed % 7);
    std::vector<std::vector<int>> rows;
    std::vector<PatternValue> targets;
    for (const testing_support::Pattern& p :
         testing_support::chain_among_random(random, inputs, others)) {
      rows.push_back(p.inputs);
      targets.push_back(static_cast<PatternValue>(p.target));
    }
    const PatternMatrix patterns = with_bias(rows, inputs);
    const separability::SeparabilityVerdict verdict =
        separability::decide_separability(patterns, targets);
    EXPECT_EQ(verdict.conflict, exact_deletion_filter(patterns, targets)) << "seed " << seed;
    if (verdict.separable()) {
      EXPECT_TRUE(verdict.weights.empty()
                      ? separability::separates(patterns, targets, verdict.wide_weights)
                      : separability::separates(patterns, targets, verdict.weights))
          << "seed " << seed;
    } else {
      EXPECT_TRUE(separability::certify_conflict(patterns, targets, verdict.conflict).has_value())
          << "seed " << seed;
    }
    work.scaled_answers += verdict.work.scaled_answers;
    work.shifted_answers += verdict.work.shifted_answers;
    work.proof_misses += verdict.work.proof_misses;
    work.last_resorts += verdict.work.last_resorts;
    work.basis_weights += verdict.work.basis_weights;
    work.proof_certificates += verdict.work.proof_certificates;
  }
  // Every path of a wrong floating answer was taken.
  EXPECT_GT(work.proof_misses, 0);
  EXPECT_GT(work.last_resorts, 0);
  EXPECT_GT(work.basis_weights, 0);
  EXPECT_GT(work.proof_certificates, 0);
  EXPECT_GT(work.scaled_answers, 0);
  EXPECT_GT(work.shifted_answers, 0);
}

// A target-1 pattern needs w·x > 0 and a target-0 pattern w·x <= 0: a net
// input of exactly 0 is on the side of target 0.
TEST(Separates, ANetInputOfZeroBelongsToTarget0) {
  // Under w = (1, 2, 0) the net inputs are 0 and 3; under (1, 2, -3), -3 and 0.
  const PatternMatrix patterns = with_bias({{2, -1}, {1, 1}});
  const struct {
    const char* what;
    std::vector<PatternValue> targets;
    std::vector<std::int64_t> w;
    bool separated;
  } cases[] = {
      {"0 with target 0, 3 with target 1", {0, 1}, {1, 2, 0}, true},
      {"0 with target 1", {1, 1}, {1, 2, 0}, false},
      {"-3 with target 0, 0 with target 1", {0, 1}, {1, 2, -3}, false},
      {"-3 and 0, both with target 0", {0, 0}, {1, 2, -3}, true},
      {"zero weights, an uncounted target and target 0", {2, 0}, {0, 0, 0}, true},
      {"zero weights, an uncounted target and target 1", {2, 1}, {0, 0, 0}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(separability::separates(patterns, c.targets, c.w), c.separated) << c.what;
  }
}

// A basis's equations solved exactly: s·w·x = 1 for the tight patterns,
// over the free inputs, the weights kept only when they separate the
// patterns checked.
TEST(BasisWeights, SolvesTheTightPatternsAndChecksTheRest) {
  // Inputs and bias: (1, 1) and (0, 1) tight give w = (2, -1) (2 - 1 = 1,
  // -(0 - 1) = 1); (-1, 1) has net input -3.
  const PatternMatrix patterns = with_bias({{1}, {0}, {-1}, {3}});
  const std::vector<PatternValue> targets = {1, 0, 1, 1};
  const struct {
    const char* what;
    std::vector<int> tight;
    std::vector<int> free_inputs;
    std::vector<int> checked;
    std::optional<std::vector<std::int64_t>> w;
  } cases[] = {
      {"separates what it is checked on",
       {1, 2},
       {0, 1},
       {1, 2, 4},
       std::vector<std::int64_t>{2, -1}},
      {"a pattern on the wrong side", {1, 2}, {0, 1}, {1, 2, 3}, std::nullopt},
      {"the bias weight fixed at 0: w = (1, 0)", {1}, {0}, {1, 4}, std::vector<std::int64_t>{1, 0}},
      {"as many equations as unknowns or nothing", {1, 2, 4}, {0, 1}, {1}, std::nullopt},
      {"a singular system", {1, 1}, {0, 1}, {1}, std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<separability::ExactWeights> w =
        separability::basis_weights(patterns, targets, c.tight, c.free_inputs, false, c.checked);
    ASSERT_EQ(w.has_value(), c.w.has_value()) << c.what;
    if (w) {
      EXPECT_EQ(w->small, *c.w) << c.what;
      EXPECT_TRUE(w->decimal.empty()) << c.what;
    }
  }
}

// Weights in decimal are compared exactly too, beyond 64 bits.
TEST(Separates, WeightsInDecimalBeyond64Bits) {
  // Under w = (2^70 + d, -2^70, b) the net inputs are d + b and 2^70 + d + b:
  // the sums of 64-bit products would wrap.
  const PatternMatrix patterns = with_bias({{1, 1}, {1, 0}});
  const std::string big = "1180591620717411303424";  // 2^70
  const struct {
    const char* what;
    std::vector<PatternValue> targets;
    std::vector<std::string> w;
    bool separated;
  } cases[] = {
      {"net inputs 1 and 2^70 + 1, targets 1 and 1",
       {1, 1},
       {"1180591620717411303425", "-" + big, "0"},
       true},
      {"net input 0 with target 1", {1, 1}, {big, "-" + big, "0"}, false},
      {"net input 0 with target 0", {0, 1}, {big, "-" + big, "0"}, true},
      {"net input 2^70 + 1 with target 0",
       {1, 0},
       {"1180591620717411303425", "-" + big, "0"},
       false},
      {"a weight that is no number", {0, 0}, {"1", "x", "0"}, false},
      {"too few weights", {0, 0}, {"0", "0"}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(separability::separates(patterns, c.targets, c.w), c.separated) << c.what;
  }
}

}  // namespace

}  // namespace trainers
