/*
 * Checks the exact proof that patterns cannot be separated: positive whole multipliers under which
 * the target-1 patterns add up to the target-0 ones. The first test takes conflict and multipliers
 * from decide_separability; others hand certify_conflict or conflict_within a list of patterns
 * directly. The random test compares certify_conflict with separability checks of each subset and
 * of its parts, and the last test looks at the wording of proof_line alone. Patterns are numbered
 * from 1 throughout, while the vectors of targets and multipliers are indexed from 0.
 */
#include "separability/conflict_certificate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "separability/separability.h"
#include "tests/test_support.h"

namespace trainers {

namespace {

using testing_support::only;
using testing_support::with_bias;
using trainset::PatternMatrix;
using trainset::PatternValue;

// The identity that the multipliers claim, checked in 64-bit arithmetic:
// the multiples of the target-1 patterns add up to those of the target-0
// ones, component by component, the bias included.
void expect_identity_holds(const PatternMatrix& patterns, const std::vector<PatternValue>& targets,
                           const std::vector<int>& conflict,
                           const std::vector<std::string>& multipliers, const char* what) {
  // A failed ASSERT leaves this helper but not the calling test; it keeps multipliers[k] below
  // within range.
  ASSERT_EQ(multipliers.size(), conflict.size()) << what;
  std::vector<std::int64_t> difference(static_cast<std::size_t>(patterns.n), 0);
  // Starting from 0 works since gcd(0, m) is m; for an empty conflict it stays 0 and the last
  // check fails.
  std::int64_t common = 0;  // the greatest common divisor of the multipliers
  for (std::size_t k = 0; k < conflict.size(); ++k) {
    // The multipliers come as decimal text; one beyond 64 bits would make stoll throw and fail the
    // test.
    const std::int64_t multiplier = std::stoll(multipliers[k]);
    EXPECT_GT(multiplier, 0) << what;
    common = std::gcd(common, multiplier);
    // Target 1 counts as plus and target 0 as minus, so the identity holds when each sum ends at
    // 0. For XOR, with the bias last: (0, 1, 1) + (1, 0, 1) - (0, 0, 1) - (1, 1, 1) = (0, 0, 0).
    const int sign = targets[static_cast<std::size_t>(conflict[k] - 1)] == 1 ? 1 : -1;
    const auto x = patterns.pattern(conflict[k]);
    for (std::size_t i = 0; i < difference.size(); ++i) {
      difference[i] += sign * multiplier * x[i];
    }
  }
  EXPECT_EQ(difference, std::vector<std::int64_t>(difference.size(), 0)) << what;
  // Doubling all multipliers would keep the sums at 0, so this check is what pins them to the
  // smallest whole numbers.
  EXPECT_EQ(common, 1) << what << ": the multipliers have no common factor";
}

TEST(ConflictCertificate, ConfirmsTheConflictsOfSmallSets) {
  const std::vector<std::vector<int>> cube = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1},
                                              {1, 0, 0}, {1, 0, 1}, {1, 1, 0}, {1, 1, 1}};
  const struct {
    const char* what;
    std::vector<std::vector<int>> inputs;
    std::vector<PatternValue> targets;
    // A set can hold several conflicts; this is the one to be reported. In the parity case the
    // first four patterns, whose first input is 0, already form an XOR of the other two inputs.
    std::vector<int> conflict;
    std::string identity;  // labelled A, B, C, ...
  } cases[] = {
      {.what = "XOR",
       .inputs = {{0, 0}, {0, 1}, {1, 0}, {1, 1}},
       .targets = {0, 1, 1, 0},
       .conflict = {1, 2, 3, 4},
       .identity = R"(pattern 2 "B" + pattern 3 "C" = pattern 1 "A" + pattern 4 "D")"},
      {.what = "the same inputs with different targets",
       .inputs = {{0, 0}, {1, 1}, {1, 0}, {1, 1}},
       .targets = {0, 1, 1, 0},
       .conflict = {2, 4},
       .identity = R"(pattern 2 "B" = pattern 4 "D")"},
      {.what = "single inputs 5, 0, 1, 2 with targets 0, 1, 0, 1",
       .inputs = {{5}, {0}, {1}, {2}},
       .targets = {0, 1, 0, 1},
       .conflict = {1, 3, 4},
       .identity = R"(4 times pattern 4 "D" = pattern 1 "A" + 3 times pattern 3 "C")"},
      {.what = "3-input parity",
       .inputs = cube,
       .targets = {0, 1, 1, 0, 1, 0, 0, 1},
       .conflict = {1, 2, 3, 4},
       .identity = R"(pattern 2 "B" + pattern 3 "C" = pattern 1 "A" + pattern 4 "D")"},
      {.what = "n = 1: the bias alone",
       .inputs = {{}, {}, {}},
       .targets = {0, 0, 1},
       .conflict = {1, 3},
       .identity = R"(pattern 3 "C" = pattern 1 "A")"},
  };
  const std::vector<std::string> labels = {"A", "B", "C", "D", "E", "F", "G", "H"};
  for (const auto& c : cases) {
    // The input count comes from the first row, so it is 0 in the last case and the bias is the
    // one component left.
    const PatternMatrix patterns = with_bias(c.inputs, static_cast<int>(c.inputs[0].size()));
    const separability::SeparabilityVerdict verdict =
        separability::decide_separability(patterns, c.targets);
    EXPECT_EQ(verdict.conflict, c.conflict) << c.what;
    EXPECT_EQ(verdict.work.certificates, 1) << c.what;
    // Checks the numbers apart from their wording. With single inputs, 4 * (2, 1) and (5, 1) + 3 *
    // (1, 1) both give (8, 4).
    expect_identity_holds(patterns, c.targets, verdict.conflict, verdict.multipliers, c.what);
    EXPECT_EQ(
        separability::proof_line("p", verdict.conflict, c.targets, verdict.multipliers, labels),
        "p: proof: " + c.identity +
            " (target 1 on the left, 0 on the right): both sides add up to the same inputs "
            "and bias, so no weights can part the targets\n")
        << c.what;
  }
}

// A conflict with a pattern to spare is refused as well as a separable set: the multipliers must
// be unique up to a factor and all positive. For AND the one combination that cancels is A - B - C
// + D; D has target 1 and the others target 0, so the multipliers would be -1, 1, 1 and 1.
TEST(ConflictCertificate, RefusesWhatIsNotAnIrreducibleConflict) {
  const struct {
    const char* what;
    std::vector<std::vector<int>> inputs;
    std::vector<PatternValue> targets;
  } cases[] = {
      {.what = "separable (AND): the null vector has both signs",
       .inputs = {{0, 0}, {0, 1}, {1, 0}, {1, 1}},
       .targets = {0, 0, 0, 1}},
      {.what = "XOR and a copy of pattern 1: the null space is a plane",
       .inputs = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 0}},
       .targets = {0, 1, 1, 0, 0}},
      {.what = "a conflict and a pattern outside it: the null vector has a 0",
       .inputs = {{0}, {0}, {5}},
       .targets = {0, 1, 1}},
      {.what = "one pattern: nothing to combine", .inputs = {{3}}, .targets = {1}},
  };
  for (const auto& c : cases) {
    const PatternMatrix patterns = with_bias(c.inputs, static_cast<int>(c.inputs[0].size()));
    std::vector<int> all;
    for (int k = 1; k <= patterns.count; ++k) {
      all.push_back(k);
    }
    EXPECT_FALSE(separability::certify_conflict(patterns, c.targets, all).has_value()) << c.what;
  }
}

// Among candidates (a floating solver's basic patterns), a conflict is the
// support of a null line of one sign; zeros are left out, and a plane or
// both signs give nothing.
TEST(ConflictCertificate, FindsTheConflictWithinCandidates) {
  const struct {
    const char* what;
    std::vector<std::vector<int>> inputs;
    std::vector<PatternValue> targets;
    // The set {0}, {0}, {5}, refused by certify_conflict above, gives patterns 1 and 2 here:
    // conflict_within may leave out a candidate whose multiplier is 0.
    std::optional<std::vector<int>> conflict;
  } cases[] = {
      {.what = "a conflict and a pattern outside it",
       .inputs = {{0}, {0}, {5}},
       .targets = {0, 1, 1},
       .conflict = std::vector<int>{1, 2}},
      {.what = "XOR: all four",
       .inputs = {{0, 0}, {0, 1}, {1, 0}, {1, 1}},
       .targets = {0, 1, 1, 0},
       .conflict = std::vector<int>{1, 2, 3, 4}},
      {.what = "separable (AND): the null vector has both signs",
       .inputs = {{0, 0}, {0, 1}, {1, 0}, {1, 1}},
       .targets = {0, 0, 0, 1},
       .conflict = std::nullopt},
      {.what = "XOR and a copy of pattern 1: the null space is a plane",
       .inputs = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 0}},
       .targets = {0, 1, 1, 0, 0},
       .conflict = std::nullopt},
      {.what = "independent patterns: no null vector",
       .inputs = {{1, 0}, {0, 1}},
       .targets = {1, 0},
       .conflict = std::nullopt},
  };
  for (const auto& c : cases) {
    const PatternMatrix patterns = with_bias(c.inputs, static_cast<int>(c.inputs[0].size()));
    std::vector<int> all;
    for (int k = 1; k <= patterns.count; ++k) {
      all.push_back(k);
    }
    EXPECT_EQ(separability::conflict_within(patterns, c.targets, all), c.conflict) << c.what;
  }
}

// On every subset of small random sets, the certificate holds exactly when
// the subset cannot be separated and can without any one of its patterns:
// the equivalence between the trainers' condition (> 0 for target 1, <= 0
// for target 0) and the strict one that the null space decides.
TEST(ConflictCertificate, HoldsExactlyOnIrreducibleConflicts) {
  // The fixed seed repeats the same sequence on each run. Two inputs from -2 to 2 give just 25
  // different points, so repeated and collinear patterns, which make conflicts, are likely.
  std::mt19937 random(23);
  std::uniform_int_distribution<int> value(-2, 2);
  std::uniform_int_distribution<int> target(0, 1);
  constexpr int PATTERNS = 5;
  for (int round = 0; round < 30; ++round) {
    std::vector<std::vector<int>> inputs;
    std::vector<PatternValue> targets;
    for (int k = 0; k < PATTERNS; ++k) {
      inputs.push_back({value(random), value(random)});
      targets.push_back(static_cast<PatternValue>(target(random)));
    }
    const PatternMatrix patterns = with_bias(inputs, 2);
    // The two conditions agree because the bias input is 1: lowering the bias weight by less than
    // the smallest net input of target 1 turns <= 0 into < 0 and keeps > 0.
    const auto separable = [&](const std::vector<int>& subset) {
      const auto [part, part_targets] = only(patterns, targets, subset);
      return separability::decide_separability(part, part_targets).separable();
    };
    // Bit k of the mask stands for pattern k + 1: 13, binary 01101, picks patterns 1, 3 and 4.
    // Starting at 1 skips the empty subset.
    for (unsigned mask = 1; mask < (1u << PATTERNS); ++mask) {
      std::vector<int> subset;
      for (int k = 0; k < PATTERNS; ++k) {
        if ((mask & (1u << k)) != 0) {
          subset.push_back(k + 1);
        }
      }
      bool irreducible = !separable(subset);
      // Leaving out one pattern at a time is enough, since weights that separate a set also
      // separate each part of it.
      for (std::size_t left_out = 0; irreducible && left_out < subset.size(); ++left_out) {
        std::vector<int> rest = subset;
        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(left_out));
        // An empty rest counts as separable without asking the solver.
        irreducible = rest.empty() || separable(rest);
      }
      const auto multipliers = separability::certify_conflict(patterns, targets, subset);
      // Fails both ways: on a certificate for a subset that is no irreducible conflict, and on a
      // refusal of one that is.
      ASSERT_EQ(multipliers.has_value(), irreducible) << "round " << round << ", mask " << mask;
      if (multipliers) {
        expect_identity_holds(patterns, targets, subset, *multipliers, "random subset");
      }
    }
  }
}

// proof_line is given no inputs, just pattern numbers, targets, multipliers and labels, so the
// multipliers here need not form a true identity.
TEST(ConflictCertificate, ProofLineTellsWhatItCannotShow) {
  // Odd pattern numbers have target 1 and go to the left of the equals sign, even ones to the
  // right.
  const std::vector<PatternValue> targets = {1, 0, 1, 0, 1, 0, 1, 0, 1};
  // Shorter than the list of targets: patterns 3 to 8 have no label below and are shown by number
  // alone. A tab in a label is written as an escape, which keeps the proof on one line.
  const std::vector<std::string> labels = {"", "a\tb"};
  // 999999 is still written out, while a single 1000000 further down replaces the whole identity
  // with a sentence.
  EXPECT_EQ(separability::proof_line("p", std::vector<int>{1, 2}, targets,
                                     std::vector<std::string>{"999999", "2"}, labels),
            "p: proof: 999999 times pattern 1 = 2 times pattern 2 \"a\\tb\" (target 1 on the "
            "left, 0 on the right): both sides add up to the same inputs and bias, so no weights "
            "can part the targets\n");
  // Numbers for labels: the pattern's number is named, its label quoted.
  EXPECT_EQ(separability::proof_line(
                "p", std::vector<int>{1, 2, 3}, std::vector<PatternValue>{0, 1, 0},
                std::vector<std::string>{"1", "2", "1"}, std::vector<std::string>{"1", "2", "3"}),
            "p: proof: 2 times pattern 2 \"2\" = pattern 1 \"1\" + pattern 3 \"3\" (target 1 on "
            "the left, 0 on the right): both sides add up to the same inputs and bias, so no "
            "weights can part the targets\n");
  EXPECT_EQ(separability::proof_line("p", std::vector<int>{1, 2}, targets,
                                     std::vector<std::string>{"1000000", "1"}, labels),
            "p: proof: the multipliers of the conflict's identity are too large to show\n");
  EXPECT_EQ(
      separability::proof_line("p", std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}, targets,
                               std::vector<std::string>(8, "1"), labels),
      "p: proof: pattern 1 + pattern 3 + pattern 5 + pattern 7 = pattern 2 \"a\\tb\" + pattern 4 "
      "+ pattern 6 + pattern 8 (target 1 on the left, 0 on the right): both sides add up to "
      "the same inputs and bias, so no weights can part the targets\n")
      << "eight patterns are shown";
  // The multipliers are all 1, so the number of patterns alone decides here, one more than the
  // eight shown before.
  EXPECT_EQ(separability::proof_line("p", std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}, targets,
                                     std::vector<std::string>(9, "1"), labels),
            "p: proof: the 9 patterns of the conflict are too many to show as an identity\n");
}

}  // namespace

}  // namespace trainers
